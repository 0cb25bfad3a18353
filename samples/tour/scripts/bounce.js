var ticks = 0;

function prepareFrame(me) {
  ticks++;
  var x = 320 + 240 * Math.sin(ticks / 90);
  var y = 360 - 150 * Math.abs(Math.sin(ticks / 20));
  sprite(me.spriteNum).loc = point(Math.round(x), Math.round(y));
}

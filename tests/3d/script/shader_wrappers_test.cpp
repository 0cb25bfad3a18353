// Shaders and materials as scripts see them: the standard shader's material and drawing switches, the stylised
// shaders behind it and their ranges, names passed along the chain, and what a shader answers once it is gone.
#include <gtest/gtest.h>

#include "support/authored_cases.h"

namespace ruvi {
namespace {

TEST(ShaderWrappers, StandardShaderReadsItsMaterialAndSwitches) {
  expectAuthored({
      // A new shader's material is made white; its ambient colour, 0.25, truncates to 63.
      {"m = new(#quellarin3d);s = m.newShader(\"gold\", #standard);put [s.renderStyle, s.flat, s.transparent, "
       "s.blend, s.shininess, s.emissive, s.ambient, s.diffuse, s.specular, s.alphaSort, s.multiTexturing, "
       "s.useDiffuseWithTexture];put [s.type, s.nextShader, s.name]",
       "[#fill, 0, 1, 100.0000, 30.0000, rgb(0, 0, 0), rgb(63, 63, 63), rgb(255, 255, 255), rgb(255, 255, 255), 0, 1, "
       "0] | [#standard, 0, \"gold\"]"},
      {"m = new(#quellarin3d);s = m.newShader(\"s\", #standard);s.blend = 50;s.blend = 150;s.blend = -1;put s.blend;"
       "s.shininess = 12.5;put s.shininess;s.blend = #high",
       "50.0000 | 12.5000 | error 19"},
      {"m = new(#quellarin3d);s = m.newShader(\"s\", #standard);s.renderStyle = #wire;put s.renderStyle;"
       "s.renderStyle = #point;put s.renderStyle;s.renderStyle = #fill;put s.renderStyle;s.renderStyle = #dots",
       "#wire | #point | #fill | error 19"},
      // Flags count by their low 8 bits.
      {"m = new(#quellarin3d);s = m.newShader(\"s\", #standard);s.flat = 256;put s.flat;s.flat = -1;put s.flat;"
       "s.alphaSort = 257;s.useDiffuseWithTexture = 1;s.multiTexturing = 512;s.transparent = 0;"
       "put [s.alphaSort, s.useDiffuseWithTexture, s.multiTexturing, s.transparent]",
       "0 | 1 | [1, 1, 0, 0]"},
      {"m = new(#quellarin3d);s = m.newShader(\"s\", #standard);s.diffuse = rgb(255, 0, 0);s.emissive = rgb(1, 2, 3);"
       "put [s.diffuse, s.emissive, s.emission]",
       "[rgb(255, 0, 0), rgb(1, 2, 3), rgb(1, 2, 3)]"},
      // The material of the shader's name is shared, and left as it was.
      {"m = new(#quellarin3d);a = m.newShader(\"red\", #standard);a.diffuse = rgb(200, 0, 0);m.deleteShader(\"red\");"
       "b = m.newShader(\"red\", #standard);put b.diffuse",
       "rgb(200, 0, 0)"},
      {"m = new(#quellarin3d);s = m.newShader(\"s\", #standard);put s.elasticity;put s.lightInclusionList",
       "0.5000 | error 55"},
      {"m = new(#quellarin3d);s = m.newShader(\"s\", #standard);s.name = \"t\"", "error 108"},
  });
}

TEST(ShaderWrappers, OtherKindsDrawBehindAStandardShader) {
  expectAuthored({
      {"m = new(#quellarin3d);s = m.newShader(\"p\", #painter);put [s, s.type, ilk(s)];n = s.nextShader;"
       "put [ilk(n), n.type, n.nextShader];put [n.colorSteps, n.style, n.shadowPercentage, n.highlightPercentage, "
       "n.shadowStrength, n.highlightStrength]",
       "[shader(\"p\"), #painter, #shader] | [#painter, #painter, 0] | [2, #gradient, 50, 50, 1.0000, 1.0000]"},
      {"m = new(#quellarin3d);s = m.newShader(\"i\", #inker);n = s.nextShader;put [n.silhouettes, n.creases, "
       "n.boundary, n.useLineOffset, n.lineOffset, n.lineColor, s.type]",
       "[1, 1, 1, 0, -2.0000, rgb(0, 0, 0), #inker]"},
      {"m = new(#quellarin3d);s = m.newShader(\"e\", #engraver);n = s.nextShader;put [n.brightness, n.density, "
       "n.rotation, s.type]",
       "[0.0000, 40.0000, 0.0000, #engraver]"},
      {"m = new(#quellarin3d);s = m.newShader(\"d\", #newsPrint);n = s.nextShader;put [n.brightness, n.density, "
       "s.type, ilk(n)]",
       "[0.0000, 45.0000, #newsprint, #newsprint]"},
      // The stylised shader's names reach it through the standard shader in front of it.
      {"m = new(#quellarin3d);s = m.newShader(\"p\", #painter);s.colorSteps = 8;put [s.colorSteps, "
       "s.nextShader.colorSteps]",
       "[8, 8]"},
      {"m = new(#quellarin3d);put m.newShader(\"x\", #teapot)", "error 12"},
  });
}

TEST(ShaderWrappers, StylisedShadersKeepTheirRanges) {
  expectAuthored({
      {"m = new(#quellarin3d);n = m.newShader(\"p\", #painter).nextShader;n.colorSteps = 5;put n.colorSteps;"
       "n.colorSteps = -1;put n.colorSteps;n.colorSteps = 1",
       "4 | 16 | error 61"},
      {"m = new(#quellarin3d);n = m.newShader(\"p\", #painter).nextShader;n.shadowPercentage = 70;"
       "put n.highlightPercentage;n.shadowPercentage = -1",
       "30 | error 61"},
      {"m = new(#quellarin3d);n = m.newShader(\"p\", #painter).nextShader;n.style = #toon;put n.style;n.style = 1",
       "#toon | error 19"},
      {"m = new(#quellarin3d);n = m.newShader(\"p\", #painter).nextShader;n.style = #flat", "error 19"},
      {"m = new(#quellarin3d);n = m.newShader(\"i\", #inker).nextShader;n.silhouettes = 256;n.creases = -1;"
       "n.lineColor = rgb(10, 20, 30);put [n.silhouettes, n.creases, n.lineColor];n.lineOffset = 101",
       "[0, 1, rgb(10, 20, 30)] | error 61"},
      // Inker names that travel on, with nothing behind the inker to answer them.
      {"m = new(#quellarin3d);n = m.newShader(\"i\", #inker).nextShader;put n.lineSize", "error 55"},
      // The rotation is kept as a sine, so one beyond a right angle reads back mirrored.
      {"m = new(#quellarin3d);n = m.newShader(\"e\", #engraver).nextShader;n.rotation = 120;"
       "put abs(n.rotation - 60) < 0.001;n.rotation = -45;put n.rotation;n.brightness = 100.5",
       "1 | -45.0000 | error 61"},
      {"m = new(#quellarin3d);n = m.newShader(\"d\", #newsPrint).nextShader;n.density = 101", "error 61"},
  });
}

TEST(ShaderWrappers, TextureLayersAndTheirShortcuts) {
  const std::string eight = "[#none, #none, #none, #none, #none, #none, #none, #none]";
  expectAuthored({
      // A new shader draws the default texture in layer 1 and nothing else.
      {"m = new(#quellarin3d);s = m.newShader(\"s\", #standard);put s.textureList;put [s.blendFunctionList[8], "
       "s.blendSourceList[8], s.blendConstantList[8], s.textureRepeatList[8], s.textureRepeatUList[8], "
       "s.textureRepeatVList[8], s.textureCoordGenModeList[8], s.textureModeList[8]];put [s.glossMap, "
       "s.reflectionMap, s.opacityMap, s.diffuseLightMap, s.specularLightMap, s.texture]",
       "[texture(\"DefaultTexture\"), VOID, VOID, VOID, VOID, VOID, VOID, VOID] | [#multiply, #constant, 50.0000, 1, "
       "1, 1, #reflection, #none] | [VOID, VOID, VOID, VOID, VOID, texture(\"DefaultTexture\")]"},
      // A shortcut sets its layer up for its use; the specular map also makes layer 1 replace.
      {"m = new(#quellarin3d);s = m.newShader(\"s\", #standard);t = m.newTexture(\"t\");s.reflectionMap = t;"
       "put [s.textureList[3], s.blendFunctionList[3], s.blendSourceList[3], s.blendConstantList[3], "
       "s.textureModeList[3]];s.specularLightMap = t;put [s.textureList[5], s.blendFunctionList[5], "
       "s.textureModeList[5], s.blendFunction]",
       "[texture(\"t\"), #blend, #constant, 50.0000, #reflection] | [texture(\"t\"), #add, #specularLight, "
       "#replace]"},
      // A layer set through the list keeps its settings; a symbol changes nothing and another integer is refused.
      {"m = new(#quellarin3d);s = m.newShader(\"s\", #standard);t = m.newTexture(\"t\");s.textureList[2] = t;"
       "put [s.diffuseLightMap, s.blendFunctionList[2]];s.texture = VOID;put [s.texture, s.textureList[1]];"
       "s.texture = #x;put s.texture;s.texture = t;s.texture = 0;put s.texture;s.texture = 5",
       "[texture(\"t\"), #multiply] | [VOID, VOID] | VOID | VOID | error 19"},
      {"m = new(#quellarin3d);s = m.newShader(\"s\", #standard);s.glossMap = m.newModel(\"b\")", "error 19"},
      // A list is not taken apart: given as a whole, it changes no layer.
      {"m = new(#quellarin3d);s = m.newShader(\"s\", #standard);t = m.newTexture(\"t\");s.textureList = [t, t];"
       "s.reflectionMap = [#map: t];put [s.textureList[1], s.textureList[2], s.reflectionMap]",
       "[texture(\"DefaultTexture\"), VOID, VOID]"},
      // Nor is any other value that is no module's object, such as a rect or a vector.
      {"m = new(#quellarin3d);s = m.newShader(\"s\", #standard);s.textureList = rect(0, 0, 1, 1);"
       "s.textureList[2] = vector(1, 2, 3);s.glossMap = point(1, 1);put [s.textureList[1], s.textureList[2], "
       "s.glossMap]",
       "[texture(\"DefaultTexture\"), VOID, VOID]"},
      // An empty map is no stand-in for the shader in a chain of names.
      {"m = new(#quellarin3d);s = m.newShader(\"s\", #standard);put s.texture.name;put s.glossMap.name",
       "\"DefaultTexture\" | error 55"},
      {"m = new(#quellarin3d);s = m.newShader(\"s\", #standard);s.textureModeList = #wrapPlanar;"
       "put s.textureModeList;s.textureModeList[9] = #none",
       replacingAll(eight, "#none", "#wrapPlanar") + " | error 113"},
      {"m = new(#quellarin3d);s = m.newShader(\"s\", #standard);put s.textureModeList[9]", "error 113"},
      {"m = new(#quellarin3d);s = m.newShader(\"s\", #standard);put s.textureList[0]", "error 121"},
      {"m = new(#quellarin3d);s = m.newShader(\"s\", #standard);s.textureMode = #planar", "error 121"},
      {"m = new(#quellarin3d);s = m.newShader(\"s\", #standard);s.textureCoordGenMode = #planar", "error 19"},
      {"m = new(#quellarin3d);s = m.newShader(\"s\", #standard);s.blendConstant = 25;put s.blendConstant;"
       "s.blendConstant = 150;put s.blendConstant;s.textureRepeatU = 0;put [s.textureRepeat, s.textureRepeatV];"
       "s.textureRepeat = 1;put s.textureRepeatU;put s.textureList.count",
       "25.0000 | 150.0000 | [0, 1] | 1 | 8"},
      // A chain of names through a transform changes the layer itself.
      {"m = new(#quellarin3d);s = m.newShader(\"s\", #standard);s.textureTransform.position = vector(1, 2, 3);"
       "s.wrapTransformList[4].translate(0, 0, 5);put [s.textureTransform.position, s.wrapTransformList[4].position, "
       "s.wrapTransform.position];m.deleteShader(\"s\");put s.textureTransform.position",
       "[vector(1.0000, 2.0000, 3.0000), vector(0.0000, 0.0000, 5.0000), vector(0.0000, 0.0000, 0.0000)] | error 116"},
      // So does a component of one of its vectors, where the write was lost without a word; no number is refused.
      {"m = new(#quellarin3d);s = m.newShader(\"s\", #standard);s.textureTransform.position.x = 5;"
       "s.wrapTransformList[2].scale.y = 2;s.textureTransformList[3].rotation.z = 90;"
       "put [s.textureTransform.position, s.wrapTransformList[2].scale, s.textureTransformList[3].position.x];"
       "put integer(s.textureTransformList[3].rotation.z), ilk(s.textureTransform.position);"
       "s.wrapTransform.position.y = sqrt(-1)",
       "[vector(5.0000, 0.0000, 0.0000), vector(1.0000, 2.0000, 1.0000), 0.0000] | 90 #vector | error 61"},
      // A method that JavaScript calls on a layer's transform turns the layer, as a chain does in Ormel.
      {"m = new(#quellarin3d);s = m.newShader(\"s\", #standard);j = new(#script);j.scriptType = #movie;"
       "j.scriptSyntax = #javascript;j.scriptText = \"function go(s) { s.textureTransform.translate(1, 2, 3), "
       "s.wrapTransform.rotate(0, 0, 90) }\";go(s);"
       "put [s.textureTransform.position, integer(s.wrapTransform.rotation.z)]",
       "[vector(1.0000, 2.0000, 3.0000), 90]"},
      // So does one on a layer of the list, and a transform's scale, which is a method as well as a property.
      {"m = new(#quellarin3d);s = m.newShader(\"s\", #standard);b = m.newModel(\"b\");j = new(#script);"
       "j.scriptType = #movie;j.scriptSyntax = #javascript;j.scriptText = \"function go(s, b, t) { "
       "return s.textureTransformList[2].translate(1, 2, 3), s.textureTransformList[3].position.x = 4, "
       "s.textureTransform.scale(2, 3, 4), b.transform.scale(5, 5, 5), t.scale(2, 2, 2), "
       "t.scale.y + ' ' + b.transform.scale.x }\";put go(s, b, transform());"
       "put [s.textureTransformList[2].position, s.textureTransformList[3].position, s.textureTransform.scale]",
       "\"2 5\" | [vector(1.0000, 2.0000, 3.0000), vector(4.0000, 0.0000, 0.0000), vector(2.0000, 3.0000, 4.0000)]"},
      // Only scale is both: a transform's other parts are objects to JavaScript, as its vectors are anywhere else.
      {"m = new(#quellarin3d);b = m.newModel(\"b\");j = new(#script);j.scriptType = #movie;"
       "j.scriptSyntax = #javascript;j.scriptText = \"function go(m, b, t) { "
       "return [typeof b.transform.position, typeof b.transform.rotation, typeof t.xAxis, typeof m.cameraPosition, "
       "typeof b.transform.scale, b.transform.position.x + 1].join(' ') }\";put go(m, b, transform())",
       "\"object object object object function 1\""},
      // Transforms are read as copies and written whole.
      {"m = new(#quellarin3d);s = m.newShader(\"s\", #standard);t = s.textureTransform;t.position = vector(1, 2, 3);"
       "put s.textureTransform.position;s.textureTransformList[2] = t;put [s.textureTransformList[2].position, "
       "s.wrapTransform.position];s.wrapTransform = 3",
       "vector(0.0000, 0.0000, 0.0000) | [vector(1.0000, 2.0000, 3.0000), vector(0.0000, 0.0000, 0.0000)] | "
       "error 121"},
  });
}

TEST(ShaderWrappers, ChainsAndGoneShaders) {
  expectAuthored({
      {"m = new(#quellarin3d);s = m.newShader(\"s\", #standard);t = m.newShader(\"t\", #standard);"
       "s.nextShader = t;put s.nextShader;s.nextShader = m.newModel(\"b\");put s.nextShader;s.nextShader = \"x\";"
       "put s.nextShader;s.nextShader = t;s.nextShader = VOID;put s.nextShader;s.nextShader = 3",
       "shader(\"t\") | 0 | 0 | 0 | error 19"},
      // A chain that would come back to its start is refused.
      {"m = new(#quellarin3d);s = m.newShader(\"s\", #standard);t = m.newShader(\"t\", #standard);s.nextShader = t;"
       "t.nextShader = s",
       "error 121"},
      {"m = new(#quellarin3d);s = m.newShader(\"s\", #standard);t = m.newShader(\"t\", #inker);s.nextShader = t;"
       "put [s.type, s.silhouettes]",
       "[#inker, 1]"},
      {"m = new(#quellarin3d);s = m.newShader(\"s\", #standard);m.deleteShader(\"s\");put s;put voidP(s);"
       "put s = VOID;put s.diffuse",
       "VOID | 1 | 1 | error 116"},
      // The painter behind a deleted shader is no entry of the world's shaders and lives on.
      {"m = new(#quellarin3d);s = m.newShader(\"s\", #painter);n = s.nextShader;m.deleteShader(\"s\");"
       "put [string(s), s = n];put n.colorSteps",
       "[\"VOID\", 0] | 2"},
      {"m = new(#quellarin3d);s = m.newShader(\"s\", #standard);put ilk(s, #shader);put ilk(s, #standard);"
       "put s.dbgPropList().count",
       "1 | 0 | 44"},
      // A programmable shader behind it adds its effect's names, but the effect's type.
      {"m = new(#quellarin3d);l = m.newShader(\"p\", #parallaxMap).dbgPropList();put [l.count, l[44], l[45]];"
       "s = m.newShader(\"f\", #fresnel);s.nextShader.fresnelBias = 0.25;s.nextShader.eta = 2;"
       "l = s.dbgPropList();put [l.count, l[45], l[46]];put m.newShader(\"n\", #normalMap).dbgPropList().count",
       "[45, #textureCoordGenModeList, #parallaxHeight] | [46, #fresnelBias, #eta] | 44"},
      // A colour of a shader takes a channel that a chain sets in it, as the shader's colour set whole does: a
      // standard shader's, the inker's that an #inker modifier added and the model reaches, and every slot's
      // shader through shaderList, in Ormel and JavaScript. Before, the channel went to a copy and was lost.
      {"m = new(#quellarin3d);s = m.newShader(\"s\", #standard);s.diffuse.red = 200;s.specular.blue = 300;"
       "b = m.newModel(\"b\", m.newModelResource(\"r\", #box));b.addModifier(#inker);b.inker.lineColor.green = 120;"
       "put [s.diffuse, s.specular.blue, b.inker.lineColor, s.diffuse.hexString()];"
       "b.shaderList = [s, m.newShader(\"t\", #standard)];b.shaderList.ambient.green = 9;"
       "put [b.shaderList[1].ambient, b.shaderList[2].ambient];s.diffuse.red = \"x\"",
       "[rgb(200, 255, 255), 255, rgb(0, 120, 0), \"#C8FFFF\"] | [rgb(63, 9, 63), rgb(63, 9, 63)] | error 7"},
      {"m = new(#quellarin3d);s = m.newShader(\"s\", #standard);j = new(#script);j.scriptType = #movie;"
       "j.scriptSyntax = #javascript;j.scriptText = \"function go(s) { s.emissive.green = 40 }\";go(s);put s.emissive",
       "rgb(0, 40, 0)"},
      // Such a colour reads its other properties as the colour in a variable does, a light's, a camera's and a
      // particle system's too, and is a colour: before, their colorType and paletteIndex were not found, and a
      // light's colour was a #light.
      {"m = new(#quellarin3d);s = m.newShader(\"s\", #standard);s.diffuse = rgb(10, 20, 30);"
       "r = m.newMesh(\"t\", 1, 3, 0, 1, 0);r.colorList = [rgb(10, 20, 30)];l = m.newLight(\"l\", #point);"
       "l.color = rgb(10, 20, 30);i = rgb(10, 20, 30).paletteIndex;"
       "put [s.diffuse.colorType, s.diffuse.paletteIndex = i, r.colorList[1].colorType, r.colorList[1].paletteIndex = "
       "i];"
       "put [l.color.ilk, l.color.colorType, l.color.paletteIndex = i, l.attenuation.ilk];"
       "c = m.newCamera(\"c\");c.fog.color = rgb(10, 20, 30);p = m.newModelResource(\"p\", #particle);"
       "p.colorRange.start = rgb(10, 20, 30);put [c.fog.color.colorType, c.fog.color.paletteIndex = i, "
       "c.colorBuffer.clearValue.colorType, p.colorRange.start.colorType, p.colorRange.start.paletteIndex = i];"
       "put s.diffuse.foo",
       "[#rgb, 1, #rgb, 1] | [#color, #rgb, 1, #vector] | [#rgb, 1, #rgb, #rgb, 1] | error 55"},
      {"m = new(#quellarin3d);n = m.newShader(\"i\", #inker).nextShader;put n.dbgPropList();n.setNextShader(VOID)",
       "[#name, #type, #nextShader, #antialias, #silhouettes, #boundary, #creases, #useLineOffset, #lineOffset, "
       "#lineSize, #lineColor, #lineAlpha] | error 5"},
  });
}

}  // namespace
}  // namespace ruvi

namespace ruvi {
namespace {

TEST(TextureWrappers, OptionsSizesAndQuality) {
  expectAuthored({
      {"m = new(#quellarin3d);t = m.newTexture(\"t\");put [t, t.type, t.width, t.height, t.quality, t.nearFiltering, "
       "t.renderFormat, t.member, ilk(t)]",
       "[texture(\"t\"), #importedFromFile, 0, 0, #medium, 1, #default, VOID, #texture]"},
      {"m = new(#quellarin3d);t = m.newTexture(\"t\");t.quality = #low;put t.quality;t.quality = #lowFiltered;"
       "put t.quality;t.quality = #high;put t.quality;t.nearFiltering = 5;put t.nearFiltering;t.renderFormat = "
       "#rgba5551;put t.renderFormat;t.renderFormat = #rgba1",
       "#low | #lowFiltered | #high | 1 | #rgba5551 | error 121"},
      {"m = new(#quellarin3d);t = m.newTexture(\"t\");put t.dbgPropList().count;t.width = 4", "11 | error 57"},
      {"m = new(#quellarin3d);n = \"\";repeat with i = 1 to 13;n = n & \"abcdefghij\";end repeat;t = m.newTexture(n);"
       "put [length(t.name), t.name = n.char[1..126], length(string(t)), m.texture(n) = t]",
       "[126, 1, 137, 1]"},
      {"m = new(#quellarin3d);t = m.newTexture(\"n\");t.scaleDown();t.scaleUp();put [t.width, t.height];"
       "t.scaleUp(1)",
       "[0, 0] | error 20"},
      {"m = new(#quellarin3d);t = m.newTexture(\"t\");m.deleteTexture(\"t\");put t;put voidP(t);"
       "put t.dbgPropList().count;put t.width",
       "VOID | 1 | 12 | error 116"},
  });
}

}  // namespace
}  // namespace ruvi

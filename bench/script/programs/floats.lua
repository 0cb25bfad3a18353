local inside = 0
for row = 0, 499 do
  for column = 0, 499 do
    local cr, ci, zr, zi, n = column / 250.0 - 1.5, row / 250.0 - 1.0, 0.0, 0.0, 0
    while n < 100 and zr * zr + zi * zi <= 4.0 do
      local t = zr * zr - zi * zi + cr
      zi = 2.0 * zr * zi + ci
      zr = t
      n = n + 1
    end
    if n == 100 then inside = inside + 1 end
  end
end
print(inside)

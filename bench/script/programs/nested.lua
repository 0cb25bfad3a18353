local function point(h, v) return { h = h, v = v } end
local function add(a, b) return point(a.h + b.h, a.v + b.v) end

local body = { path = { 1, 2, 3, 4 }, at = point(0, 0) }
for i = 1, 3000000 do
  local k = 1 + i % #body.path
  body.path[k] = (body.path[k] + i) % 1000
  body.at = add(body.at, point(1, body.path[k]))
end
print(body.at.h + body.at.v)

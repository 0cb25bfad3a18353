local keys, values = {}, {}
for i = 1, 10000 do
  local k = "key" .. i
  keys[i] = k
  values[k] = i % 7
end
local total = 0
for _ = 1, 1000 do
  for _, k in ipairs(keys) do total = total + values[k] end
end
print(total)

local found = 0
for _ = 1, 20000 do
  local s = ""
  for i = 1, 50 do s = s .. "item" .. i .. "," end
  for i = 1, #s do
    if s:sub(i, i) == "," then found = found + 1 end
  end
end
print(found)

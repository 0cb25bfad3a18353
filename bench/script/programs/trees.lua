local function grow(depth)
  if depth == 0 then return { 0, 0 } end
  return { left = grow(depth - 1), right = grow(depth - 1) }
end

local function countNodes(tree, depth)
  if depth == 0 then return #tree end
  return 1 + countNodes(tree.left, depth - 1) + countNodes(tree.right, depth - 1)
end

local total = 0
for _ = 1, 100 do total = total + countNodes(grow(14), 14) end
print(total)

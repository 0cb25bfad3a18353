total = 0.0
for i = 1, 5000000 do total = total + math.sqrt(i) + math.abs(math.sin(i)) + (i & 3) end
print(math.floor(total / 1000 + 0.5))

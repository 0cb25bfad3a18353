on main
  b = new(#field)
  b.boxType = 7
end

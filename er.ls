on main
  b = new(#button)
  set the buttonType of member 1 to 7
end

-- A filter that prints a document as one line a word: the word, a tab, and the styles it shows. Headings show
-- bold, as both rich text and hypertext draw them; list items begin with their number or a bullet.
local out = {}
local pending = nil  -- {text, flags} not yet ended by a space

local function flush()
  if pending then out[#out + 1] = pending.text .. "\t" .. pending.flags; pending = nil end
end

local function add(text, flags)
  if pending and pending.flags == flags then
    pending.text = pending.text .. text
  else
    flush(); pending = {text = text, flags = flags}
  end
end

local function key(f)
  local names = {}
  for _, n in ipairs({"bold", "italic", "strike", "sub", "super", "link"}) do
    if f[n] then names[#names + 1] = n end
  end
  return table.concat(names, " ")
end

local function with(f, name)
  local g = {}
  for k, v in pairs(f) do g[k] = v end
  g[name] = true
  return g
end

local inlines
local blocks

function inlines(list, f)
  for _, el in ipairs(list) do
    local t = el.t
    if t == "Str" then add(el.text, key(f))
    elseif t == "Code" then
      for word in el.text:gmatch("%S+") do flush(); add(word, key(f)) end
    elseif t == "Space" or t == "SoftBreak" or t == "LineBreak" then flush()
    elseif t == "Strong" then inlines(el.content, with(f, "bold"))
    elseif t == "Emph" then inlines(el.content, with(f, "italic"))
    elseif t == "Strikeout" then inlines(el.content, with(f, "strike"))
    elseif t == "Subscript" then inlines(el.content, with(f, "sub"))
    elseif t == "Superscript" then inlines(el.content, with(f, "super"))
    elseif t == "Link" then inlines(el.content, with(f, "link"))
    elseif el.content then inlines(el.content, f)
    end
  end
end

function blocks(list, f)
  for _, b in ipairs(list) do
    flush()
    local t = b.t
    if t == "Header" then inlines(b.content, with(f, "bold"))
    elseif t == "Para" or t == "Plain" then inlines(b.content, f)
    elseif t == "BulletList" then
      for _, item in ipairs(b.content) do flush(); add("\u{2022}", key(f)); flush(); blocks(item, f) end
    elseif t == "OrderedList" then
      for i, item in ipairs(b.content) do flush(); add(tostring(i) .. ".", key(f)); flush(); blocks(item, f) end
    elseif t == "Table" then
      local function rows(rs) for _, r in ipairs(rs) do for _, c in ipairs(r.cells) do blocks(c.contents, f) end end end
      rows(b.head.rows)
      for _, body in ipairs(b.bodies) do rows(body.body) end
    elseif b.content then blocks(b.content, f)
    end
  end
  flush()
end

function Pandoc(doc)
  blocks(doc.blocks, {})
  io.write(table.concat(out, "\n") .. "\n")
  return doc
end

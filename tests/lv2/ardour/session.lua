-- Sorvel in Ardour, headless (ardour7-lua / ardour8-lua, the dummy audio backend): what the mixer's
-- controls hold and show, what Touch writes, the sessions an export plays. Run by ardour_check.sh and
-- bypass_check.sh, which read what it says (its lines start with "> ").
--   session.lua create DIR NAME TYPE ID [I=VALUE...]  a new session, its track "Tone" playing a silent region
--                                                     (the shell writes the tone into it), saved as the
--                                                     snapshot "tone"; then the plug-in (TYPE LV2 or VST3)
--                                                     inserted, parameter I set to VALUE (the ports' units),
--                                                     saved as NAME
--   session.lua reload DIR NAME                       reopened, run, the cutoff lane in Touch while rolling, saved
--   session.lua values DIR NAME I=VALUE...            the control of parameter I set to each VALUE in turn
--                                                     (also outside its range), each saved as the snapshot
--                                                     "I=VALUE"
--   session.lua bypass DIR NAME AT...                 the plug-in's bypass automated: bypassed at the first AT
--                                                     (in samples), back at the next, and so on; saved as
--                                                     the snapshot "bypass"
local mode, dir, name = arg[1], arg[2], arg[3]
local seconds = 5 -- of the tone region

local function say(...) print("> " .. string.format(...)) end

assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy backend")
AudioEngine:set_sample_rate(48000)
AudioEngine:set_buffer_size(512)

-- The plug-in's parameter I: its label, its control, and its descriptor (writable, as desc_scale_points
-- needs; none where the parameter is no input port, as 1.1's plug-in has)
local function control(proc, i)
  local plug = proc:to_insert():plugin(0)
  local n = plug:nth_parameter(i, false)
  local _, _, _, descriptor = pcall(ARDOUR.LuaAPI.plugin_automation, proc, i)
  return plug:parameter_label(n), proc:to_automatable():automation_control(
    Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, n), false), descriptor
end

local function bypass_control(proc)
  local plug = proc:to_insert():plugin(0)
  for i = 0, plug:parameter_count() - 1 do
    local label, ac = control(proc, i)
    if label == "Bypass" or label == "Enabled" then return label, ac end -- the VST3's, the LV2's
  end
  error("the plug-in has no bypass parameter")
end

-- A value as Ardour's controls print an LV2 port's (ARDOUR::value_as_string, for a port without MIDI
-- notes or a dB unit of LV2's: a scale point's label, else the port's print format, else a number); a
-- VST3 prints its own, which ardour-lua cannot reach.
local function shown(d, v)
  for label, point in pairs(ARDOUR.LuaAPI.desc_scale_points(d)) do
    if point == v then return label end
  end
  if d.toggled then return v > 0 and "on" or "off" end
  if d.print_fmt ~= "" then return string.format(d.print_fmt, v) end
  if d.integer_step then return string.format("%d", v < 0 and math.ceil(v) or math.floor(v)) end
  local span = d.upper - d.lower
  return string.format(span >= 1000 and "%.1f" or span >= 100 and "%.2f" or "%.3f", v)
end

local function describe(label, ac, d)
  if ac:isnil() or not d then return label .. "=-" end
  local points = ""
  for l, p in pairs(ARDOUR.LuaAPI.desc_scale_points(d)) do points = points .. string.format(" point %s '%s'", p, l) end
  return string.format("%s=%s '%s' [%s..%s fmt '%s' int %s log %s%s]", label, tostring(ac:get_value()),
    shown(d, ac:get_value()), tostring(d.lower), tostring(d.upper), d.print_fmt, tostring(d.integer_step),
    tostring(d.logarithmic), points)
end

-- 1.1's plug-in has its settings as patch properties, which Ardour makes controls of their own
local PluginPropertyAutomation = ARDOUR.AutomationType.PluginAutomation + 1 -- the enum's next; Lua has no name for it

local function show(proc, when)
  local line = "controls " .. when .. ":"
  local _, _, ports = control(proc, 0)
  if ports then
    for i = 0, 3 do line = line .. " " .. describe(control(proc, i)) end
  else
    for p in proc:to_automatable():all_automatable_params():iter() do
      if p:type() == PluginPropertyAutomation then
        local ac = proc:to_automatable():automation_control(p, false)
        line = line .. string.format(" %s=%s", ac:name(), tostring(ac:get_value()))
      end
    end
  end
  say("%s", line)
end

local function the_plugin()
  for r in Session:get_routes():iter() do
    if not r:nth_plugin(0):isnil() then return r:nth_plugin(0) end
  end
  error("no plug-in in the session")
end

local function roll(seconds)
  Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep(math.floor(seconds * 1e6))
  Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep(300000)
end

local function save(snapshot) Session:save_state(snapshot, false, false, false, false, false) end

local proc = nil
if mode == "create" then
  local kind, id = arg[4], arg[5]
  assert(create_session(dir, name, 48000))
  for p in ARDOUR.LuaAPI.list_plugins():iter() do
    if string.find(p.unique_id, "quillane") or p.name == "Sorvel" then say("listed: %s <%s>", p.name, p.unique_id) end
  end
  local track = Session:new_audio_track(2, 2, nil, 1, "Tone", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):front()
  -- ardour-lua cannot import a file: a bounce of the silent track makes the region and its sources
  local region = track:to_track():bounce_range(0, seconds * 48000, ARDOUR.InterThreadInfo(), track:main_outs(), false, "tone")
  assert(not region:isnil(), "no region")
  -- an operation that sets the session's range (the span an export plays)
  Session:begin_reversible_command("insert region")
  track:to_track():playlist():add_region(region, Temporal.timepos_t(0), 1, false)
  Session:commit_reversible_command(nil)
  save("tone")
  for p in ARDOUR.LuaAPI.list_plugins():iter() do -- an ID may be the plug-in's name (a VST3's class ID is JUCE's)
    if p.type == ARDOUR.PluginType[kind] and p.name == id then id = p.unique_id end
  end
  proc = ARDOUR.LuaAPI.new_plugin(Session, id, ARDOUR.PluginType[kind], "")
  assert(not proc:isnil(), "cannot load " .. id)
  track:add_processor_by_index(proc, 0, nil, true)
  show(proc, "after insert")
  ARDOUR.LuaAPI.usleep(500000)
  show(proc, "after running")
  if arg[6] then
    for i = 6, #arg do
      local index, value = string.match(arg[i], "^(%d+)=(.*)$")
      assert(ARDOUR.LuaAPI.set_processor_param(proc, tonumber(index), tonumber(value)), "cannot set " .. arg[i])
    end
    ARDOUR.LuaAPI.usleep(300000)
    show(proc, "after setting")
  end
  save(name)
else
  assert(load_session(dir, name))
  proc = the_plugin()
  say("loaded: <%s>", proc:to_insert():plugin(0):unique_id())
  if mode == "reload" then
    show(proc, "after reload")
    ARDOUR.LuaAPI.usleep(500000)
    show(proc, "after running")
    local _, ac = control(proc, 0)
    if not ac:isnil() then -- 1.1's plug-in has no cutoff port
      ac:set_automation_state(ARDOUR.AutoState.Touch)
      roll(1)
      show(proc, "after rolling in Touch")
      local events = ""
      for e in ac:alist():events():iter() do events = events .. " " .. tostring(e.value) end
      say("cutoff lane:%s", events)
    end
    save(name)
  elseif mode == "values" then
    for i = 4, #arg do
      local index, value = string.match(arg[i], "^(%d+)=(.*)$")
      local label, ac, d = control(proc, tonumber(index))
      -- set_processor_param refuses a value outside the range: the control itself takes it
      local taken = ARDOUR.LuaAPI.set_processor_param(proc, tonumber(index), tonumber(value))
      ac:set_value(tonumber(value), PBD.GroupControlDisposition.NoGroup)
      roll(0.3)
      say("%s set (set_processor_param %s): %s", arg[i], taken and "takes it" or "refuses it", describe(label, ac, d))
      save(arg[i])
    end
  elseif mode == "bypass" then
    local label, ac = bypass_control(proc)
    local insert = proc:to_insert()
    -- what the processor's bypass (the mixer strip's button, its "enable") does to the plug-in's parameter
    insert:enable(false)
    say("the processor bypassed: %s %s, enabled() %s", label, tostring(ac:get_value()), tostring(insert:enabled()))
    insert:enable(true)
    say("and back: %s %s, enabled() %s", label, tostring(ac:get_value()), tostring(insert:enabled()))
    local playing = ac:get_value() -- the VST3's Bypass is 0 then, the LV2's Enabled 1
    local bypassed = 1 - playing
    local list = ac:alist()
    list:add(Temporal.timepos_t(0), playing, false, false)
    for i = 4, #arg do
      local at = tonumber(arg[i])
      local from, to = playing, bypassed
      if i % 2 == 1 then from, to = bypassed, playing end
      list:add(Temporal.timepos_t(at - 1), from, false, false)
      list:add(Temporal.timepos_t(at), to, false, false)
    end
    ac:set_automation_state(ARDOUR.AutoState.Play)
    local events = ""
    for e in list:events():iter() do events = events .. string.format(" %d:%s", e.when:samples(), tostring(e.value)) end
    say("%s lane (%s):%s", label, ac:alist():interpolation() == 0 and "discrete" or "interpolated", events)
    save("bypass")
  end
end
close_session()
say("end of the script")

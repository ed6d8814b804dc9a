-- Sorvel's LV2 in Ardour, headless (ardour7-lua / ardour8-lua, the dummy audio backend): what the
-- mixer's controls show and what Touch writes. Run by ardour_check.sh, which reads what it prints.
--   session.lua create DIR NAME URI [CUTOFF OUTPUT]   new session, plug-in inserted, values set (in the
--                                                      ports' units: Hz and dB), saved
--   session.lua reload DIR NAME                       reopened, run, the cutoff lane in Touch while rolling, saved
local mode, dir, name, uri, cutoff, output = arg[1], arg[2], arg[3], arg[4], arg[5], arg[6]

assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy backend")
AudioEngine:set_sample_rate(48000)
AudioEngine:set_buffer_size(512)

local function control(proc, i)
  local plug = proc:to_insert():plugin(0)
  local ok = false
  local n = plug:nth_parameter(i, ok)
  return plug:parameter_label(n), proc:to_automatable():automation_control(
    Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, n), false)
end

local function show(proc, when)
  local line = "controls " .. when .. ":"
  for i = 0, 3 do
    local label, ac = control(proc, i)
    if ac:isnil() then
      line = line .. string.format(" %s=-", label)
    else -- the number, and how Ardour's controls treat it (unit, print format, integer steps, log scale)
      local d = ac:desc()
      local function field(k) local ok, v = pcall(function() return d[k] end) return ok and tostring(v) or "?" end
      line = line .. string.format(" %s=%s [%s..%s unit %s fmt '%s' int %s log %s]", label, tostring(ac:get_value()),
        field("lower"), field("upper"), field("unit"), field("print_fmt"), field("integer_step"), field("logarithmic"))
    end
  end
  print(line)
end

local proc = nil
if mode == "create" then
  assert(create_session(dir, name, 48000))
  for p in ARDOUR.LuaAPI.list_plugins():iter() do
    if string.find(p.unique_id, "quillane") then print("listed: " .. p.name .. " <" .. p.unique_id .. ">") end
  end
  local track = Session:new_audio_track(2, 2, nil, 1, "T", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):front()
  proc = ARDOUR.LuaAPI.new_plugin(Session, uri, ARDOUR.PluginType.LV2, "")
  assert(not proc:isnil(), "cannot load " .. uri)
  track:add_processor_by_index(proc, 0, nil, true)
  show(proc, "after insert")
  ARDOUR.LuaAPI.usleep(500000)
  show(proc, "after running")
  if cutoff then
    ARDOUR.LuaAPI.set_processor_param(proc, 0, tonumber(cutoff))
    ARDOUR.LuaAPI.set_processor_param(proc, 3, tonumber(output))
    ARDOUR.LuaAPI.usleep(300000)
    show(proc, "after setting")
  end
else
  assert(load_session(dir, name))
  for r in Session:get_routes():iter() do
    if not r:nth_plugin(0):isnil() then proc = r:nth_plugin(0) end
  end
  assert(proc, "no plug-in in the session")
  print("loaded: <" .. proc:to_insert():plugin(0):unique_id() .. ">")
  show(proc, "after reload")
  ARDOUR.LuaAPI.usleep(500000)
  show(proc, "after running")
  local _, ac = control(proc, 0)
  if not ac:isnil() then -- 1.1's plug-in has no cutoff port
    ac:set_automation_state(ARDOUR.AutoState.Touch)
    Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
    ARDOUR.LuaAPI.usleep(1000000)
    Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
    ARDOUR.LuaAPI.usleep(300000)
    show(proc, "after rolling in Touch")
    local events = ""
    for e in ac:alist():events():iter() do events = events .. " " .. tostring(e.value) end
    print("cutoff lane:" .. events)
  end
end
Session:save_state("", false, false, false, false, false)
close_session()

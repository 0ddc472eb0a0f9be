-- A project made in Ardour and reopened in a fresh Ardour must come back as
-- it was saved: every parameter of the plug-in and the level it plays at.
-- Two runs of ardour7-lua, as a user saving one day and reopening the next:
--   ardour7-lua reopen-session.lua create DIR PROGRAM
--     makes the session in DIR with two MIDI tracks playing the plug-in and
--     chooses the program named PROGRAM from Ardour's preset list on both.
--     On "Calm" the parameters are moved once the program has loaded, as a
--     user turns knobs; on "Quick" at once, while it loads, as automation or
--     a script does: no change may be lost. Both must then report the moved
--     values and play at the level Calm plays at. What they must hold is
--     written to DIR/expected.txt and the session is saved;
--   ardour7-lua reopen-session.lua reopen DIR
--     opens the session and compares every parameter and the level.
-- Each difference is printed; any makes the run fail (exit 1).
local mode, dir, program = arg[1], arg[2], arg[3]

local kSessionName = "kovwin"
local kCalm, kQuick = "Calm", "Quick"
local kPluginName = "Quallow"
local kSampleRate = 48000
-- Seconds for the instrument loads that follow a program change or a
-- restore to end; the test instruments load in well under one.
local kSettleSeconds = 3
-- Host values are normalised (0..1) floats.
local kValueTolerance = 0.002
local kLevelToleranceDb = 0.5
-- The moved settings must change the played level by at least this much, or
-- the level check could not tell a reopen that lost them.
local kAudibleChangeDb = 3
-- Quieter than this is no sound (the test tones play near -20 dBFS).
local kSilenceDb = -80

-- What the user moves, as normalised host values.
local kMoves = {
  { "Gain", 0.8 },
  { "Pan", 0.3 },
  { "Glide Time", 0.4 },
  { "Group 1 Decay", 0.75 },
  { "Group 1 Tune", 0.625 },
  { "Distortion Enable", 1 },
}

local function fail(message)
  error("FAIL: " .. message, 0)
end

local function instrumentOf(track)
  local processor = track:the_instrument()
  if processor:isnil() then fail("the track has no instrument") end
  local insert = processor:to_insert()
  local plugin = insert:plugin(0)
  if plugin:name() ~= kPluginName then fail("the track's instrument is " .. plugin:name()) end
  return processor, insert, plugin
end

-- name -> { index, value } of every input control the plug-in offers.
local function parameters(processor, plugin)
  local found = {}
  for i = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_is_control(i) and plugin:parameter_is_input(i) then
      found[plugin:parameter_label(i)] = { index = i, value = ARDOUR.LuaAPI.get_processor_param(processor, i) }
    end
  end
  return found
end

-- The highest peak (dBFS) of each output channel over a few notes played
-- into the plug-in, as from the track's keyboard.
local function playedLevels(track, insert)
  local parser = ARDOUR.RawMidiParser()
  local function send(status, data1, data2)
    parser:process_byte(status)
    parser:process_byte(data1)
    if parser:process_byte(data2) then
      insert:write_immediate_event(Evoral.EventType.MIDI_EVENT, parser:buffer_size(), parser:midi_buffer())
    end
  end
  local meter = track:peak_meter()
  meter:reset_max()
  for _ = 1, 3 do
    send(0x90, 69, 100)
    sleep(0.3)
    send(0x80, 69, 0)
    sleep(0.1)
  end
  -- The meter lists MIDI channels before audio ones.
  local first = meter:input_streams():n_midi()
  return { meter:meter_level(first, ARDOUR.MeterType.MeterMaxPeak),
           meter:meter_level(first + 1, ARDOUR.MeterType.MeterMaxPeak) }
end

local function expectedPath()
  return ARDOUR.LuaAPI.build_filename(dir, "expected.txt")
end

local failures = {}
local function check(ok, message)
  if not ok then failures[#failures + 1] = message end
end

local function movedNames()
  local names = {}
  for _, move in ipairs(kMoves) do names[move[1]] = true end
  return names
end

-- Compares a track's parameters and level with what it must hold.
local function compare(label, track, parameterValues, level)
  local processor, insert, plugin = instrumentOf(track)
  local now = parameters(processor, plugin)
  local moved = movedNames()
  for name, value in pairs(parameterValues) do
    local reads = now[name] and now[name].value
    if moved[name] then print(string.format("%s: %s %.6f (must be %.6f)", label, name, reads or -1, value)) end
    check(reads and math.abs(reads - value) <= kValueTolerance,
          string.format("%s: %s reads %s, must be %.6f", label, name, reads and string.format("%.6f", reads) or "nothing", value))
  end
  local levels = playedLevels(track, insert)
  print(string.format("%s: played level (dBFS, left/right) %.1f / %.1f (must be %.1f / %.1f)",
                      label, levels[1], levels[2], level[1], level[2]))
  for channel = 1, 2 do
    check(math.abs(levels[channel] - level[channel]) <= kLevelToleranceDb,
          string.format("%s: channel %d plays at %.1f dBFS, must be %.1f", label, channel, levels[channel], level[channel]))
  end
end

local function move(track)
  local processor, _, plugin = instrumentOf(track)
  local offered = parameters(processor, plugin)
  for _, change in ipairs(kMoves) do
    local parameter = offered[change[1]]
    if not parameter then fail("the plug-in has no parameter " .. change[1]) end
    ARDOUR.LuaAPI.set_processor_param(processor, parameter.index, change[2])
  end
end

local function choose(track)
  local _, _, plugin = instrumentOf(track)
  local preset = plugin:preset_by_label(program)
  if not preset then fail("Ardour offers no preset named " .. program) end
  if not plugin:load_preset(preset) then fail("Ardour cannot load the preset " .. program) end
end

local function create()
  if not create_session(dir, kSessionName, kSampleRate) then fail("cannot create the session in " .. dir) end
  local info = ARDOUR.LuaAPI.new_plugin_info(kPluginName, ARDOUR.PluginType.VST3)
  if info:isnil() then fail("Ardour does not know the plug-in (scanned?)") end
  local function newTrack(name)
    return Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
      ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, info, nil, nil, 1, name,
      ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
  end
  local calm, quick = newTrack(kCalm), newTrack(kQuick)
  sleep(kSettleSeconds)

  choose(calm)
  choose(quick)
  move(quick)
  sleep(kSettleSeconds)
  local _, calmInsert = instrumentOf(calm)
  local own = playedLevels(calm, calmInsert)
  move(calm)
  sleep(1)
  local calmProcessor, _, calmPlugin = instrumentOf(calm)
  local expected = {}
  for name, parameter in pairs(parameters(calmProcessor, calmPlugin)) do expected[name] = parameter.value end
  for _, change in ipairs(kMoves) do expected[change[1]] = change[2] end
  local level = playedLevels(calm, calmInsert)
  print(string.format("%s: played level (dBFS, left/right) with the program's own settings %.1f / %.1f, with the moved ones %.1f / %.1f",
                      kCalm, own[1], own[2], level[1], level[2]))
  if not (math.min(own[1], own[2], level[1], level[2]) > kSilenceDb) then
    fail("the plug-in plays nothing on " .. kCalm)
  end
  if math.max(math.abs(level[1] - own[1]), math.abs(level[2] - own[2])) < kAudibleChangeDb then
    fail("the moved settings hardly change the played level; the test could not see them lost")
  end
  compare(kCalm, calm, expected, level)
  compare(kQuick, quick, expected, level)

  local file = assert(io.open(expectedPath(), "w"))
  for name, value in pairs(expected) do file:write(string.format("parameter\t%s\t%.6f\n", name, value)) end
  file:write(string.format("level\t%.3f\t%.3f\n", level[1], level[2]))
  file:close()
  Session:save_state("")
end

local function reopen()
  local expected, level = {}, nil
  for line in io.lines(expectedPath()) do
    local kind, first, second = line:match("^(%a+)\t([^\t]+)\t(.+)$")
    if kind == "parameter" then expected[first] = tonumber(second)
    elseif kind == "level" then level = { tonumber(first), tonumber(second) } end
  end
  if not level then fail("no expected level in " .. expectedPath()) end

  if not load_session(dir, kSessionName) then fail("cannot open the session in " .. dir) end
  sleep(kSettleSeconds)
  for _, name in ipairs({ kCalm, kQuick }) do
    local route = Session:route_by_name(name)
    if route:isnil() then fail("the session has no track " .. name) end
    compare(name .. " reopened", route:to_track(), expected, level)
  end
end

if mode == "create" and dir and program then create()
elseif mode == "reopen" and dir then reopen()
else error("usage: reopen-session.lua create DIR PROGRAM | reopen DIR", 0) end
if #failures > 0 then fail(#failures .. " differences:\n  " .. table.concat(failures, "\n  ")) end
print("every parameter and the level are as they must be")

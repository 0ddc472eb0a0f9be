-- Writes a 16-bit mono sine WAV file for the DAW test's instruments.
-- ardour7-lua write-tone.lua PATH FREQUENCY_HZ PEAK(0..1) SECONDS
local path, frequency, peak, seconds = arg[1], tonumber(arg[2]), tonumber(arg[3]), tonumber(arg[4])
assert(path and frequency and peak and seconds, "usage: write-tone.lua PATH FREQUENCY_HZ PEAK SECONDS")
local rate = 44100
local frames = math.floor(rate * seconds)
local samples = {}
for i = 0, frames - 1 do
  local value = 32767 * peak * math.sin(2 * math.pi * frequency * i / rate)
  samples[#samples + 1] = string.pack("<i2", math.floor(value + 0.5))
end
local data = table.concat(samples)
local format = string.pack("<I4I2I2I4I4I2I2", 16, 1, 1, rate, rate * 2, 2, 16)
local file = assert(io.open(path, "wb"))
file:write("RIFF", string.pack("<I4", 4 + 8 + #format + 8 + #data), "WAVE",
           "fmt ", format, "data", string.pack("<I4", #data), data)
file:close()

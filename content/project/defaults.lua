-- defaults: the sample game's settings, in one place.
defaults = {
    title_room = "media/overlay/title",
    first_room = "media/overlay/level1",
    -- key codes as the input events give them
    keys = {enter = 13, escape = 27, space = 32},
    -- generated at build time (tools/zarn_assets)
    sounds = {enter = "media/sound/enter.wav"},
    -- where the camera looks at a level from
    camera = {distance = 12, height = 6, turn_per_tick = 0.004},
}

return defaults

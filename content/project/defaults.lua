-- defaults: the sample game's settings, in one place.
defaults = {
    title_room = "media/overlay/title",
    first_room = "media/overlay/level1",
    second_room = "media/overlay/level2",
    -- key codes as the input events give them
    keys = {enter = 13, escape = 27, space = 32},
    -- generated at build time (tools/zarn_assets)
    sounds = {enter = "media/sound/enter.wav"},
    -- where the camera looks at a level from
    camera = {distance = 12, height = 6, turn_per_tick = 0.008},
    -- the boxes the second level drops: their edge, mass and starting places
    level2 = {size = 0.6, mass = 1,
              places = {{1.5, 4, 1.5}, {2.8, 5, 1.7}, {3.2, 6, 2.3}, {4.5, 4.5, 2.5},
                        {2.5, 7, 2.5}, {1.2, 8, 3.2}, {3.5, 9, 1.5}, {4.8, 6.5, 0.6}}},
}

return defaults

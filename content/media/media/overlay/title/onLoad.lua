-- content/media/media/overlay/title/onLoad.lua
-- The title room: Enter chimes and starts the first level, Escape quits.
project_util.enter_leads_to(defaults.first_room, defaults.sounds.enter)

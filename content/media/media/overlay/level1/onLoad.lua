-- The first level: reaching it is saved. Enter goes back to the title.
project_util.bridge():set_saved_level(1)
project_util.enter_leads_to(defaults.title_room)
require("media/overlay/level1/fountain").start(project_util.bridge():room_scene())

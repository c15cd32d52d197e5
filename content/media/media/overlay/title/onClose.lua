-- content/media/media/overlay/title/onClose.lua
project_util.release_keys()

require("media/overlay/level1/fountain").stop()
project_util.release_keys()

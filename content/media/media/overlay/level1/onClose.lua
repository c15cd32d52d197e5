project_util.release_keys()

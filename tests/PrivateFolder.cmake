# Makes FOLDER, readable by its owner alone, as Qt wants its runtime folder (XDG_RUNTIME_DIR).
file(MAKE_DIRECTORY "${FOLDER}")
file(CHMOD "${FOLDER}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

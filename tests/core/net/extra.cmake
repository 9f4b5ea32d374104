# The compression-bomb test builds its gzip body with zlib.
find_package(ZLIB REQUIRED)
target_link_libraries(test_${name} PRIVATE ZLIB::ZLIB)

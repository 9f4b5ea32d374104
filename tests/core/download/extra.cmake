# The generated demo sites check that the demo rules work on real pages.
target_link_libraries(test_download PRIVATE tml_devsite)

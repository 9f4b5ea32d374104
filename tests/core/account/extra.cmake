# The reference service scripts of the dev server answer the round-trip tests.
target_link_libraries(test_account PRIVATE tml_devsite)

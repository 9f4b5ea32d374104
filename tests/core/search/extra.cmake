# encodestr is checked against node's encodeURI.
find_program(TML_NODE_EXECUTABLE node nodejs)
target_compile_definitions(test_search PRIVATE TML_NODE_EXECUTABLE="${TML_NODE_EXECUTABLE}")

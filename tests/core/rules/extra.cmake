# The regular-expression oracle test compares with node's RegExp.
find_program(TML_NODE_EXECUTABLE node nodejs)
target_compile_definitions(test_rules PRIVATE TML_NODE_EXECUTABLE="${TML_NODE_EXECUTABLE}")

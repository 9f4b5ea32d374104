# The layout tool is exercised as a program, the way the build runs it.
add_dependencies(test_library tomeloft-layout)
target_compile_definitions(test_library PRIVATE TML_LAYOUT_TOOL="$<TARGET_FILE:tomeloft-layout>")

# The codec is checked against Python's gb18030 codec.
find_program(TML_PYTHON_EXECUTABLE python3)
target_compile_definitions(test_text PRIVATE TML_PYTHON_EXECUTABLE="${TML_PYTHON_EXECUTABLE}")

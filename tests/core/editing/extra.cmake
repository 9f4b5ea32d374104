# The EPUB test checks its output with epubcheck, run as the Java program it is.
find_program(TML_JAVA java REQUIRED)
find_file(TML_EPUBCHECK_JAR epubcheck.jar PATHS /usr/share/java NO_DEFAULT_PATH REQUIRED)
target_compile_definitions(test_editing PRIVATE TML_JAVA="${TML_JAVA}" TML_EPUBCHECK_JAR="${TML_EPUBCHECK_JAR}")

# cmake -DWORK=DIR -P code_block_test.cmake: code_block.cmake on a small
# document of the cases that matter (text a CMake list would misread,
# headings inside blocks, subsections, indented blocks, the errors).
set(script ${CMAKE_CURRENT_LIST_DIR}/code_block.cmake)
file(MAKE_DIRECTORY ${WORK})
set(doc ${WORK}/doc.md)
file(WRITE ${doc} [=[
# Title

## A

```cpp
int a[2] = {1, 2};  // [unbalanced
for (;;) {}
```

- an item:

  ```sh
  echo one \
    two
  # a comment, no heading
  ```

### A sub

```sh
[ -x x ] && echo "a;b"

done
```

## B

```sh
echo b
```
]=])

set(failures "")
# run(NAME WANT_OUTPUT WANT_ERROR ARGS...): WANT_OUTPUT the block written,
# or WANT_ERROR a part of the error.
function(run name want_output want_error)
  file(REMOVE ${WORK}/out.txt)
  execute_process(COMMAND ${CMAKE_COMMAND} -DDOC=${doc} ${ARGN} -DOUTPUT=${WORK}/out.txt -P ${script}
                  RESULT_VARIABLE status ERROR_VARIABLE error OUTPUT_QUIET)
  # CMake wraps an error's lines where it likes.
  string(REGEX REPLACE "[ \n]+" " " error "${error}")
  if(want_error)
    string(FIND "${error}" "${want_error}" at)
    if(status EQUAL 0 OR at EQUAL -1)
      set(failures "${failures}\n${name}: wanted an error with \"${want_error}\", got status ${status}: ${error}" PARENT_SCOPE)
    endif()
    return()
  endif()
  if(NOT status EQUAL 0)
    set(failures "${failures}\n${name}: ${error}" PARENT_SCOPE)
    return()
  endif()
  file(READ ${WORK}/out.txt got)
  if(NOT got STREQUAL want_output)
    set(failures "${failures}\n${name}: got [[${got}]], wanted [[${want_output}]]" PARENT_SCOPE)
  endif()
endfunction()

run("the one cpp block, brackets and semicolons kept"
    "int a[2] = {1, 2};  // [unbalanced\nfor (;;) {}\n" "" "-DHEADING=## A")
run("an indented block, a backslash at a line's end, a # line inside"
    "echo one \\\n  two\n# a comment, no heading\n" "" "-DHEADING=## A" -DLANG=sh -DINDEX=1)
run("a block of a subsection belongs to the section too"
    "[ -x x ] && echo \"a;b\"\n\ndone\n" "" "-DHEADING=## A" -DLANG=sh -DINDEX=2)
run("a subsection on its own"
    "[ -x x ] && echo \"a;b\"\n\ndone\n" "" "-DHEADING=### A sub" -DLANG=sh)
run("the next section's blocks are not the section's" "" "has 2 ```sh blocks, not 3"
    "-DHEADING=## A" -DLANG=sh -DINDEX=3)
run("more than one block without INDEX" "" "has 2 ```sh blocks, not one" "-DHEADING=## A" -DLANG=sh)
run("no such section" "" "no section \"## C\"" "-DHEADING=## C")

# A file that is the block but for its second line.
file(WRITE ${WORK}/source.cpp "int a[2] = {1, 2};  // [unbalanced\nfor (;;) { }\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DDOC=${doc} "-DHEADING=## A" -DSOURCE=${WORK}/source.cpp -P ${script}
                RESULT_VARIABLE status ERROR_VARIABLE error OUTPUT_QUIET)
string(REGEX REPLACE "[ \n]+" " " error "${error}")
string(FIND "${error}" "they part at line 2" at)
if(status EQUAL 0 OR at EQUAL -1)
  set(failures "${failures}\na differing file: status ${status}: ${error}")
endif()
file(WRITE ${WORK}/source.cpp "int a[2] = {1, 2};  // [unbalanced\nfor (;;) {}\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DDOC=${doc} "-DHEADING=## A" -DSOURCE=${WORK}/source.cpp -P ${script}
                RESULT_VARIABLE status ERROR_VARIABLE error OUTPUT_QUIET)
if(NOT status EQUAL 0)
  set(failures "${failures}\nthe same file: ${error}")
endif()

if(failures)
  message(FATAL_ERROR "code_block.cmake:${failures}")
endif()
message(STATUS "code_block.cmake: every case as wanted")

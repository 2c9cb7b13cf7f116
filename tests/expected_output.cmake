# SPDX-License-Identifier: MIT
# Sets expected_output to all that the program writes on answers.txt, from the texts that the C++
# tests share in process.hpp, so that a change to a text is made there alone.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/process.hpp" texts
    REGEX "^inline const std::string [a-z_]+ = \"[^\"\\\\]*\";$")
foreach(text IN LISTS texts)
    string(REGEX MATCH "([a-z_]+) = \"(.*)\";$" _ "${text}")
    set(text_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
endforeach()
foreach(name IN ITEMS first_prompt second_prompt result_text)
    if(NOT DEFINED text_${name})
        message(FATAL_ERROR "process.hpp does not define ${name} as a plain string")
    endif()
endforeach()
set(expected_output "${text_first_prompt}${text_second_prompt}${text_result_text}500\n")

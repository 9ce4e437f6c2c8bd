# SPDX-License-Identifier: GPL-2.0-or-later
# zarn_use_two_set_words(TARGET): compiles the dictionary word list, the
# typing drivers for ComposeKey and libhangul into TARGET and links both. Only call it when
# TWO_SET_WORDS_FOUND is true: libhangul and the hunspell Korean dictionary
# are both installed.
set(ZARN_KOREAN_DICTIONARY /usr/share/hunspell/ko.dic)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(HANGUL QUIET IMPORTED_TARGET libhangul)
endif()
if(HANGUL_FOUND AND EXISTS ${ZARN_KOREAN_DICTIONARY})
  set(TWO_SET_WORDS_FOUND TRUE)
else()
  set(TWO_SET_WORDS_FOUND FALSE)
endif()

function(zarn_use_two_set_words target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/two_set_words.cpp)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(${target} PRIVATE zarn_htget PkgConfig::HANGUL)
  target_compile_definitions(${target} PRIVATE ZARN_KOREAN_DICTIONARY="${ZARN_KOREAN_DICTIONARY}")
endfunction()

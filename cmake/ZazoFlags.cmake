# One interface target carries the project's compiler settings; every target links it.
add_library(zazo_flags INTERFACE)
target_compile_features(zazo_flags INTERFACE cxx_std_20)
target_compile_options(zazo_flags INTERFACE
  -Wall -Wextra -pedantic -Wold-style-cast -Werror)
target_compile_definitions(zazo_flags INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CONTEXTLESS_CONNECT
  QT_USE_QSTRINGBUILDER
  QT_NO_KEYWORDS)
if(ZAZO_FUZZ)
  # Coverage for the fuzzers in everything they reach, with the sanitizers on; undefined
  # behaviour stops the run as a crash does, so the input that caused it is kept.
  target_compile_options(zazo_flags INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
  target_link_options(zazo_flags INTERFACE -fsanitize=address,undefined)
endif()
if(ZAZO_SANITIZE)
  target_compile_options(zazo_flags INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(zazo_flags INTERFACE -fsanitize=address,undefined)
endif()

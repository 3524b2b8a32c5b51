# Precompiled Qt headers. Parsing Qt's headers is most of the compile time of a file here
# (QTest alone takes four seconds), and making a precompiled header costs about as much as
# three files, so each kind of target shares one: the widget-free library, the windows
# library with the program, the widget-free tests and the tests that link the windows.
option(ZAZO_PRECOMPILED_HEADERS "Precompile the Qt headers the targets share" OFF)

set(ZAZO_PCH_CORE
  <QDate> <QList> <QSqlDatabase> <QSqlQuery> <QString> <QStringList> <QVariant>)
set(ZAZO_PCH_GUI ${ZAZO_PCH_CORE}
  <QApplication> <QLabel> <QLineEdit> <QMessageBox> <QPushButton> <QVBoxLayout> <QWidget>)
set(ZAZO_PCH_TEST_CORE ${ZAZO_PCH_CORE}
  <QTest> <QCoreApplication> <QDir> <QFile> <QSettings> <QTemporaryDir> <QTimer>)
set(ZAZO_PCH_TEST_GUI ${ZAZO_PCH_TEST_CORE} ${ZAZO_PCH_GUI})

# zazo_precompile_headers(target kind): the target uses the precompiled headers of its kind
# (CORE, GUI, TEST_CORE, TEST_GUI), made by the first target of that kind. All targets of a
# kind must be compiled with the same options and the same Qt modules.
function(zazo_precompile_headers target kind)
  if(NOT ZAZO_PRECOMPILED_HEADERS)
    return()
  endif()
  get_property(first GLOBAL PROPERTY ZAZO_PCH_FIRST_${kind})
  if(first)
    target_precompile_headers(${target} REUSE_FROM ${first})
  else()
    target_precompile_headers(${target} PRIVATE ${ZAZO_PCH_${kind}})
    set_property(GLOBAL PROPERTY ZAZO_PCH_FIRST_${kind} ${target})
  endif()
endfunction()

# Whether the target links the Qt target, directly or through our other targets.
function(_zazo_links target qt_target out)
  get_target_property(links ${target} LINK_LIBRARIES)
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  set(found OFF)
  foreach(link IN LISTS links interface)
    if(link STREQUAL qt_target)
      set(found ON)
    elseif(TARGET ${link})
      get_target_property(imported ${link} IMPORTED)
      if(NOT imported)
        _zazo_links(${link} ${qt_target} found)
      endif()
    endif()
    if(found)
      break()
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The tests of a kind share one precompiled header across their folders. GCC takes a
# precompiled header only where every macro is defined as when it was made, and Qt's test
# module defines the test's folders (QT_TESTCASE_BUILDDIR, QT_TESTCASE_SOURCEDIR) for
# QFINDTESTDATA, which no test here uses: the tests drop them, and QFINDTESTDATA would
# still find files beside the test's source. A small library of each kind, with no
# per-test macros, makes the header.
function(_zazo_precompiled_test_kind kind)
  set(holder zazo_pch_${kind})
  string(TOLOWER ${holder} holder)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${holder}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Makes the tests' precompiled header.\n")
  add_library(${holder} OBJECT ${source})
  if(kind STREQUAL "TEST_GUI")
    target_link_libraries(${holder} PRIVATE zazo_gui Qt6::Test)
  else()
    target_link_libraries(${holder} PRIVATE zazo_core Qt6::Test)
  endif()
  _zazo_drop_test_folders(${holder})
  zazo_precompile_headers(${holder} ${kind})
endfunction()

function(_zazo_drop_test_folders target)
  target_compile_options(${target} PRIVATE -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
endfunction()

function(_zazo_folder_targets folder out)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    _zazo_folder_targets(${subfolder} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# zazo_precompile_test_headers(folder...): every program and library in the folders that
# links Qt's test module (the tests, their support libraries, the benchmarks) gets the
# precompiled headers of its kind. Called once the folders are read, when every target's
# libraries are known. Their generated moc files hold nothing (each test includes its own
# moc output), so they skip the header instead of loading it for nothing.
function(zazo_precompile_test_headers)
  if(NOT ZAZO_PRECOMPILED_HEADERS OR NOT ARGN)
    return()
  endif()
  _zazo_precompiled_test_kind(TEST_CORE)
  _zazo_precompiled_test_kind(TEST_GUI)
  set(targets)
  foreach(folder IN LISTS ARGN)
    _zazo_folder_targets(${folder} more)
    list(APPEND targets ${more})
  endforeach()
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY)$")
      continue()
    endif()
    _zazo_links(${target} Qt6::Test test)
    if(NOT test)
      continue()
    endif()
    _zazo_links(${target} Qt6::Widgets widgets)
    _zazo_drop_test_folders(${target})
    if(widgets)
      zazo_precompile_headers(${target} TEST_GUI)
    else()
      zazo_precompile_headers(${target} TEST_CORE)
    endif()
    get_target_property(binary_dir ${target} BINARY_DIR)
    set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
      TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endforeach()
endfunction()

# Precompiled Qt headers for the targets with many or heavy translation units. Tests reuse the
# test-support library's header so the ~40 small test executables compile it once.
set(KORVANTIS_PCH_HEADERS
  <QObject> <QString> <QStringList> <QVariant> <QVariantMap> <QByteArray> <QList> <QHash>
  <QDateTime> <QTimer> <QPointer> <QUrl> <QJsonObject> <QJsonArray> <QJsonDocument> <QJsonValue>
  <QLoggingCategory> <QQmlEngine> <QCoro/QCoroTask> <functional> <memory> <optional>)

function(korvantis_precompile target)
  if(KORVANTIS_PCH)
    target_precompile_headers(${target} PRIVATE ${KORVANTIS_PCH_HEADERS} ${ARGN})
  endif()
endfunction()

# Test executables reuse one header per directory: QtTest defines the directory's paths, so a
# header built elsewhere would not match.
function(korvantis_precompile_test target)
  if(NOT KORVANTIS_PCH)
    return()
  endif()
  string(MAKE_C_IDENTIFIER "pch_${CMAKE_CURRENT_SOURCE_DIR}" holder)
  string(MD5 holder "${holder}")
  set(holder "korvantis_test_pch_${holder}")
  if(NOT TARGET ${holder})
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${holder}.cpp)
    file(WRITE ${stub} "// Holds the directory's precompiled header.\n")
    add_library(${holder} OBJECT ${stub})
    set_target_properties(${holder} PROPERTIES AUTOMOC OFF)
    target_link_libraries(${holder} PRIVATE korvantis_test_support Qt6::Test)
    target_precompile_headers(${holder} PRIVATE ${KORVANTIS_PCH_HEADERS} <QtTest> <QSignalSpy>
                              <QQuickItem>)
  endif()
  target_precompile_headers(${target} REUSE_FROM ${holder})
endfunction()

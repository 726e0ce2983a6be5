# Precompiled headers for the Qt-heavy targets. Most of a source file's compile time here is
# spent parsing the same Qt, standard library and Google Test headers again; each target listed
# below parses them once into a precompiled header of its own (built with that target's own
# flags and definitions, so the compiler never has to reject it) and its sources start from it.
# Only targets of several sources are listed: for one source, building the header costs more
# than it saves. CORVANE_PCH=OFF (the top CMakeLists.txt) builds without them, for instance to
# see that every source includes what it uses.

set(CORVANE_PCH_CORE
  <algorithm> <array> <chrono> <cstdint> <cstring> <functional> <map> <memory> <optional>
  <string> <utility> <vector>
  <QByteArray> <QCoreApplication> <QDir> <QFile> <QFileInfo> <QHash> <QJsonArray>
  <QJsonDocument> <QJsonObject> <QList> <QLoggingCategory> <QObject> <QPointer> <QString>
  <QStringList> <QTimer> <QVariant>)
# What including a capture header (the video input's frames and sink) brings in.
set(CORVANE_PCH_MEDIA ${CORVANE_PCH_CORE} <QVideoFrame> <QVideoSink>)
set(CORVANE_PCH_WIDGETS ${CORVANE_PCH_MEDIA}
  <QAbstractButton> <QApplication> <QCheckBox> <QComboBox> <QGroupBox> <QHBoxLayout> <QLabel>
  <QPainter> <QPushButton> <QSlider> <QVBoxLayout> <QWidget>)
set(CORVANE_PCH_TEST <gmock/gmock.h> <gtest/gtest.h> <QSignalSpy> <QTest>)

# corvane_precompile(KIND TEST? targets...): KIND is CORE, MEDIA or WIDGETS (the Qt modules the
# targets' sources see); TEST adds Google Test and Qt Test. Targets not defined in this
# configuration (the kernel rig's programs in the sanitizer builds) are passed over.
function(corvane_precompile kind)
  if(NOT CORVANE_PCH)
    return()
  endif()
  set(headers ${CORVANE_PCH_${kind}})
  set(targets ${ARGN})
  if(targets AND "${ARGV1}" STREQUAL "TEST")
    list(POP_FRONT targets)
    list(APPEND headers ${CORVANE_PCH_TEST})
  endif()
  foreach(target IN LISTS targets)
    if(TARGET ${target})
      target_precompile_headers(${target} PRIVATE ${headers})
    endif()
  endforeach()
endfunction()

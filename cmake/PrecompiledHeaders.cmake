# Precompiled headers for the Qt-heavy targets. Most of a widget source's compile time is spent
# parsing the same Qt and standard library headers again; a target named in the top
# CMakeLists.txt parses them once into a precompiled header of its own (built with that target's
# own flags and definitions, so the compiler never has to reject it) and its sources start from
# it. A target pays only when its sources are many and heavy: loading the header costs about
# half a second per source, and building it several sources' time. CORVANE_PCH=OFF (the top
# CMakeLists.txt) builds without them, for instance to see that every source includes what it
# uses.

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

# corvane_precompile(KIND targets...): KIND is CORE, MEDIA or WIDGETS, the Qt modules the
# targets' sources see.
function(corvane_precompile kind)
  if(NOT CORVANE_PCH)
    return()
  endif()
  set(headers ${CORVANE_PCH_${kind}})
  foreach(target IN LISTS ARGN)
    if(TARGET ${target})
      target_precompile_headers(${target} PRIVATE ${headers})
    endif()
  endforeach()
endfunction()

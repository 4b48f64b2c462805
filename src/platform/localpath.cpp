#include "platform/localpath.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

QString AbsolutePath(const QString& path, const QString& folder) {
  return path.startsWith(u'/') ? path : QDir::cleanPath(folder + u'/' + path);
}

std::optional<QString> LocalPathOfEntry(const QString& entry, const QString& folder) {
  // "C:\Music\a.mp3" from a Windows playlist or "Live: 1999.mp3" are no URLs; "http://..." is.
  static const QRegularExpression kRemoteUrl(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
  QString path = entry;
  if (entry.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
    QUrl url(entry);
    if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
      url.setHost(QString());
    }
    if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty()) {
      return std::nullopt;
    }
    path = url.toLocalFile();
  } else if (kRemoteUrl.match(entry).hasMatch()) {
    return std::nullopt;
  }
  if (path.isEmpty()) {
    return std::nullopt;
  }
  return AbsolutePath(path, folder);
}

namespace {

constexpr char16_t kEscapeBase = 0xdc00;

// The length of the valid UTF-8 sequence at `at`, or 0 when the byte there starts none.
int Utf8SequenceLength(const QByteArray& bytes, int at) {
  const auto byte = [&](int i) {
    return at + i < bytes.size() ? static_cast<unsigned char>(bytes[at + i]) : 0u;
  };
  const unsigned lead = byte(0);
  int length = 0;
  unsigned low = 0x80;
  unsigned high = 0xbf;
  if (lead < 0x80) {
    return 1;
  } else if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    low = lead == 0xe0 ? 0xa0 : 0x80;   // no overlong forms
    high = lead == 0xed ? 0x9f : 0xbf;  // no surrogates
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    low = lead == 0xf0 ? 0x90 : 0x80;
    high = lead == 0xf4 ? 0x8f : 0xbf;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  for (int i = 1; i < length; ++i) {
    const unsigned next = byte(i);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xbf)) {
      return 0;
    }
  }
  return length;
}

}  // namespace

QString FileNameFromBytes(const QByteArray& bytes) {
  // A zero-width no-break space (EF BB BF) is part of the name like any other character; a plain
  // UTF-8 decoding would take each sequence decoded alone for a byte-order mark and drop it.
  QStringDecoder utf8(QStringDecoder::Utf8,
                      QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  QString name;
  for (int at = 0; at < bytes.size();) {
    const int length = Utf8SequenceLength(bytes, at);
    if (length > 0) {
      name += utf8.decode(QByteArrayView(bytes.constData() + at, length));
      at += length;
    } else {
      name += QChar(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[at])));
      ++at;
    }
  }
  return name;
}

QByteArray FileNameBytes(const QString& name) {
  QByteArray bytes;
  int runStart = 0;
  for (int i = 0; i <= name.size(); ++i) {
    const bool escaped = i < name.size() && name[i].unicode() >= kEscapeBase + 0x80 &&
                         name[i].unicode() <= kEscapeBase + 0xff &&
                         !(i > 0 && name[i - 1].isHighSurrogate());
    if (i == name.size() || escaped) {
      bytes += name.mid(runStart, i - runStart).toUtf8();
      if (escaped) {
        bytes += static_cast<char>(name[i].unicode() - kEscapeBase);
      }
      runStart = i + 1;
    }
  }
  return bytes;
}

bool IsRegularFile(const QString& name) {
  struct stat facts {};
  return !name.isEmpty() && ::stat(FileNameBytes(name).constData(), &facts) == 0 &&
         S_ISREG(facts.st_mode);
}

QString CurrentFolder() {
  const std::unique_ptr<char, decltype(&std::free)> folder(::getcwd(nullptr, 0), &std::free);
  return folder ? FileNameFromBytes(folder.get()) : QDir::currentPath();
}

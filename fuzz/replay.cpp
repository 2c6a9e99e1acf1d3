// Runs kept fuzz inputs through a target's entry, as libFuzzer would:
//   orv_fuzz_replay NAME PATH...
// where each PATH is an input file or a folder of them. A fault aborts the
// program (a failed check, or a crash); an input that runs to its end passes.

#include "replay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TARGET PATH...\n", argv[0]);
        return 2;
    }
    const FuzzTarget *target = nullptr;
    for (size_t i = 0; i < kFuzzTargetCount; ++i)
        if (std::strcmp(kFuzzTargets[i].name, argv[1]) == 0)
            target = &kFuzzTargets[i];
    if (!target) {
        std::fprintf(stderr, "no fuzz target \"%s\"\n", argv[1]);
        return 2;
    }

    QStringList files;
    for (int i = 2; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        if (QFileInfo(path).isDir()) {
            const QDir dir(path);
            for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
                files << dir.filePath(name);
        } else {
            files << path;
        }
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "no inputs to replay for \"%s\"\n", target->name);
        return 1;
    }
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 1;
        }
        const QByteArray bytes = file.readAll();
        // A copy of exactly the input's size, so that a read past its end is
        // one past the allocation, as under the fuzzer.
        std::unique_ptr<uint8_t[]> input(new uint8_t[size_t(bytes.size())]);
        std::memcpy(input.get(), bytes.constData(), size_t(bytes.size()));
        target->entry(input.get(), size_t(bytes.size()));
    }
    std::printf("%s: %lld inputs replayed, none failed\n", target->name, static_cast<long long>(files.size()));
    return 0;
}

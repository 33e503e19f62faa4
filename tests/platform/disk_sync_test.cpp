// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/disk_sync.h"
#include "platform/core/stream.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <thread>

using namespace vidmora;

namespace {

// Waits until Syncs counts more than Count; false after five seconds.
bool WaitForSyncsPast(const TDiskSyncer& syncer, long long count) {
    for (int waited = 0; waited < 5000 && syncer.Syncs() <= count; waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return syncer.Syncs() > count;
}

} // namespace

TEST(DiskSyncer, SyncsRegisteredFilesInTheBackground) {
    QTemporaryDir folder;
    TFileStream file(folder.filePath("synced").toStdString(), fmCreate);
    file.WriteBuffer("frames", 6);
    TDiskSyncer syncer(std::chrono::milliseconds(2));
    EXPECT_EQ(syncer.Syncs(), 0) << "nothing to sync";
    syncer.Register(file.Handle());
    EXPECT_TRUE(WaitForSyncsPast(syncer, 2));
    syncer.SetEnabled(false);
    const long long whileOff = syncer.Syncs();
    syncer.SetEnabled(true);
    EXPECT_TRUE(WaitForSyncsPast(syncer, whileOff));
    syncer.Unregister(file.Handle());
    // The destructor joins the thread, which is asleep with nothing to sync.
}

// A file stream asked for it is synced by the process's syncer while it is open.
TEST(DiskSyncer, FileStreamsAskedForItAreSynced) {
    QTemporaryDir folder;
    const long long before = TDiskSyncer::Shared().Syncs();
    {
        TFileStream file(folder.filePath("synced").toStdString(), fmCreate);
        file.SyncPeriodically();
        file.WriteBuffer("frames", 6);
        EXPECT_TRUE(WaitForSyncsPast(TDiskSyncer::Shared(), before));
    }
}

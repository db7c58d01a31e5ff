#include "editor/UserGuides.h"
#include "editor/DesktopOpener.h"
#include "tests/support/PresetTestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace testsupport;

namespace
{
// Waits a while for a file that a started program writes; false when it never comes.
bool appears (const juce::File& file, int milliseconds = 3000)
{
    for (int waited = 0; waited < milliseconds; waited += 10)
    {
        if (file.existsAsFile() && file.getSize() > 0)
            return true;
        juce::Thread::sleep (10);
    }
    return file.existsAsFile();
}

// The text as it is, with its own line ends.
bool writeText (const juce::File& file, const juce::String& text)
{
    return file.replaceWithText (text, false, false, "\n");
}

// An opener that writes each argument it gets on a line of its own.
juce::File recordingOpener (const juce::File& folder, const juce::File& record)
{
    auto script = folder.getChildFile ("record-opener");
    writeText (script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record.getFullPathName() +
                           ".part'\nmv '" + record.getFullPathName() + ".part' '" + record.getFullPathName() + "'\n");
    chmod (script.getFullPathName().toRawUTF8(), 0755);
    return script;
}
} // namespace

TEST (UserGuides, SixPathsUnderTheDocumentsFolderByResultId)
{
    ScopedDocumentsFolder docs;
    const auto paths = UserGuides::buildPaths();
    const auto folder = docs.documents.getChildFile ("Quorvane/R573 KSV Tape/User Guides");

    const std::pair<int, const char*> expected[] = {
        { 4, "EN.pdf" }, { 6, "DE.pdf" }, { 8, "JA.pdf" }, { 11, "EN_D.pdf" }, { 13, "DE_D.pdf" }, { 15, "JA_D.pdf" },
    };
    for (const auto& [id, ending] : expected)
    {
        const int index = UserGuides::indexOf (id);
        ASSERT_GE (index, 0) << id;
        EXPECT_EQ (paths[static_cast<size_t> (index)],
                   folder.getChildFile (juce::String ("R573 KSV Tape User Guide-") + ending).getFullPathName())
            << id;
    }
    for (int other : { 0, 1, 5, 17, 22 })
        EXPECT_EQ (UserGuides::indexOf (other), -1) << other;
}

// The path reaches the opener as one argument, exactly, and the shell never reads it: a
// folder name with ";" or "$(...)" in it, which the documents folder may well have, ran
// what it spelled out when the desktop's opener was given a command line.
TEST (DesktopOpener, ThePathReachesTheOpenerAsOneArgumentAndRunsNothingElse)
{
    const char* folderNames[] = {
        "a b;touch${IFS}ran;$(touch${IFS}ran)`touch${IFS}ran`",
        "quotes ' and \" and $HOME and -x",
    };
    for (const auto* folderName : folderNames)
    {
        SCOPED_TRACE (folderName);
        ScopedDocumentsFolder docs;
        const auto outside = docs.outside();
        const auto marker = outside.getChildFile ("ran");
        const auto record = outside.getChildFile ("arguments");
        const auto opener = recordingOpener (outside, record);

        const auto guide = docs.documents.getChildFile (folderName).getChildFile ("R573 KSV Tape User Guide-EN.pdf");
        ASSERT_TRUE (guide.getParentDirectory().createDirectory());
        ASSERT_TRUE (writeText (guide, "%PDF-1.4\n"));

        // The shell's own commands would run where the test runs.
        const auto previous = juce::File::getCurrentWorkingDirectory();
        outside.setAsCurrentWorkingDirectory();
        const bool started = openWithDefaultApplication (guide, opener.getFullPathName());
        const bool recorded = appears (record);
        juce::Thread::sleep (100);
        previous.setAsCurrentWorkingDirectory();

        EXPECT_TRUE (started);
        EXPECT_FALSE (marker.exists());
        ASSERT_TRUE (recorded);
        EXPECT_EQ (record.loadFileAsString(), guide.getFullPathName() + "\n");
    }
}

// A guide is a document: opening it never runs it, even when its folder marks every file
// executable (as many mounted drives do).
TEST (DesktopOpener, AnExecutableGuideIsOpenedNotRun)
{
    ScopedDocumentsFolder docs;
    const auto outside = docs.outside();
    const auto marker = outside.getChildFile ("ran");
    const auto record = outside.getChildFile ("arguments");
    const auto opener = recordingOpener (outside, record);

    const auto guide = docs.documents.getChildFile ("R573 KSV Tape User Guide-EN.pdf");
    ASSERT_TRUE (writeText (guide, "#!/bin/sh\ntouch '" + marker.getFullPathName() + "'\n"));
    chmod (guide.getFullPathName().toRawUTF8(), 0755);

    EXPECT_TRUE (openWithDefaultApplication (guide, opener.getFullPathName()));
    ASSERT_TRUE (appears (record));
    EXPECT_EQ (record.loadFileAsString(), guide.getFullPathName() + "\n");
    juce::Thread::sleep (100);
    EXPECT_FALSE (marker.exists());
}

TEST (DesktopOpener, AMissingOpenerIsReportedAndChangesNothing)
{
    ScopedDocumentsFolder docs;
    const auto guide = docs.documents.getChildFile ("R573 KSV Tape User Guide-EN.pdf");
    ASSERT_TRUE (writeText (guide, "%PDF-1.4\n"));
    const auto before = docs.documents.findChildFiles (juce::File::findFilesAndDirectories, true);

    EXPECT_FALSE (openWithDefaultApplication (guide, "r573-no-such-opener"));
    EXPECT_EQ (docs.documents.findChildFiles (juce::File::findFilesAndDirectories, true), before);
    EXPECT_EQ (guide.loadFileAsString(), "%PDF-1.4\n");
}

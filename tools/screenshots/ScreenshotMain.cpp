// Writes PNG pictures of what the editor draws, for looking at them.
//
//   r573_screenshots FOLDER [--only NAME ...]
//
// Each registered picture (see Screenshots.h) becomes FOLDER/<name>.png. Nothing needs a
// display: everything is painted with the software renderer. The plug-in's preset folder
// is redirected to a fresh temporary folder unless R573_DOCUMENTS_DIR is set.

#include "resources/EditorTypeface.h"
#include "tools/screenshots/Screenshots.h"

#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s FOLDER [--only NAME ...]\n", argv[0]);
        return 2;
    }

    juce::StringArray only;
    for (int i = 2; i + 1 < argc; i += 2)
        if (juce::String (argv[i]) == "--only")
            only.add (argv[i + 1]);

    juce::File temporaryDocuments;
    if (juce::SystemStats::getEnvironmentVariable ("R573_DOCUMENTS_DIR", {}).isEmpty())
    {
        temporaryDocuments = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("r573-screenshots-" + juce::Uuid().toDashedString());
        temporaryDocuments.createDirectory();
        setenv ("R573_DOCUMENTS_DIR", temporaryDocuments.getFullPathName().toRawUTF8(), 1);
    }

    int status = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        resources::installEditorTypeface (juce::LookAndFeel::getDefaultLookAndFeel());

        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
        if (!folder.createDirectory())
        {
            std::fprintf (stderr, "cannot create %s\n", folder.getFullPathName().toRawUTF8());
            return 2;
        }

        for (const auto& shot : screenshots::registry())
        {
            if (!only.isEmpty() && !only.contains (shot.name))
                continue;
            const auto image = shot.render();
            const auto file = folder.getChildFile (shot.name + ".png");
            file.deleteFile();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat png;
            if (!out.openedOk() || !png.writeImageToStream (image, out))
            {
                std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
                status = 1;
                continue;
            }
            std::printf ("%s (%d x %d)\n", file.getFullPathName().toRawUTF8(), image.getWidth(), image.getHeight());
        }
    }
    if (temporaryDocuments != juce::File())
        temporaryDocuments.deleteRecursively();
    return status;
}

// Where the program finds its translations: the installed catalogues, named when it is built.
// A unit of its own, so that the tests' builds of the program can name the build's catalogues.
extern const char* const kLocaleFolder;
const char* const kLocaleFolder = VELNOR_LOCALE_FOLDER;

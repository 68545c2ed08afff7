// Where the program finds its translations: the installed catalogues, named when it is built.
// A unit of its own, so that a test's build of the program may name another folder.
extern const char* const kLocaleFolder;
const char* const kLocaleFolder = VELNOR_LOCALE_FOLDER;

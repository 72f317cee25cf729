/* The program's own font configuration (vexo-fonts.conf, beside the
   program file) made the one fontconfig reads, so that a document's text
   is drawn with the same faces on every machine. C, with the C library
   alone: the starter calls it before anything reads the configuration. */
#ifndef VEXO_PROGRAMFONTS_H
#define VEXO_PROGRAMFONTS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Points FONTCONFIG_FILE at vexo-fonts.conf in the folder of the running
   program file, over whatever the environment said; does nothing when the
   file is not there (the system's configuration stays). Must run before
   the first font lookup: fontconfig reads its configuration once. Answers
   1 when the program's configuration is in force. */
int VexoUseProgramFonts(void);

#ifdef __cplusplus
}
#endif

#endif

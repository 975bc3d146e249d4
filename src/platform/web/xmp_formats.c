/* The loader table of the page's libxmp: the show plays one FastTracker 2
 * module, so only the XM loader is built in (this replaces libxmp's
 * format.c, which lists every loader). */
#include <stddef.h>

#include "format.h"

extern const struct format_loader libxmp_loader_xm;

const struct format_loader *const format_loaders[2] = {
	&libxmp_loader_xm,
	NULL
};

static const char *format_names[2] = { NULL, NULL };

const char *const *format_list(void)
{
	if (format_names[0] == NULL) {
		format_names[0] = libxmp_loader_xm.name;
	}
	return format_names;
}

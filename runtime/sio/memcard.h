/* Memory-card image files as the start-up and teardown see them. */
#ifndef TAMARIND_RUNTIME_SIO_MEMCARD_H
#define TAMARIND_RUNTIME_SIO_MEMCARD_H

#ifdef __cplusplus
extern "C" {
#endif

/* Writes every changed card image to its file. */
void memcard_flush_all(void);

#ifdef __cplusplus
}
#endif

#endif

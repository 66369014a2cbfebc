/* Guest data of the game's audio request layer and CD data loader: the
 * small-data words ($gp = 0x8009DCC8), the work tables in BSS, the game's own
 * data tables and jump tables (brought with the executable, read at run time),
 * and the console-SDK routines these routines call. Shared by the routine
 * bodies and their tests. */
#ifndef TAMARIND_GENERATED_GAME_AUDIO_LAYOUT_H
#define TAMARIND_GENERATED_GAME_AUDIO_LAYOUT_H

/* Small-data words. */
#define CD_LOADER_STATE 0x8009DD28u          /* u8 */
#define CD_MUSIC_FADE_REQUEST 0x8009DD29u    /* u8 */
#define MUSIC_FADE_ACTIVE 0x8009DD2Au        /* u8 */
#define AUDIO_PAUSED 0x8009DD2Bu             /* u8 */
#define AUDIO_PAUSE_GATE 0x8009DD2Cu         /* u8 */
#define CD_AUDIO_LEVEL 0x8009DD2Eu           /* s16 */
#define SOUND_LOAD_MUSIC 0x8009DD30u         /* u8 */
#define CD_LID_OPENED_DURING_LOAD 0x8009DD31u /* u8 */
#define MUSIC_SEQUENCE_READY_1 0x8009DD32u   /* u8 */
#define MUSIC_SEQUENCE_READY_2 0x8009DD33u   /* u8 */
#define CD_MUSIC_TIMER_RUNNING 0x8009DD34u   /* u8 */
#define CD_MUSIC_RESUME_PENDING 0x8009DD35u  /* u8 */
#define SOUND_REPEAT_PATTERN 0x8009DD36u     /* u8 */
#define SOUND_REPEAT_FRAME 0x8009DD38u       /* s32 */
#define SOUND_RESET_BYTE 0x8009DD3Cu         /* u8 */
#define SOUND_REPEAT_ID 0x8009DD40u          /* s32 */
#define CD_LOADER_WAIT_TICKS 0x8009DD44u     /* s32 */
#define CD_LOADER_REQUEST 0x8009DD48u        /* s32 */
#define AUDIO_REQUEST_HISTORY 0x8009DD4Cu    /* 3 x s32, oldest first */
#define CD_LOADER_PAUSE_PENDING 0x8009DD58u  /* u8 */
#define CD_MUSIC_LAST_TICK 0x8009DE58u       /* u32 */
#define AUDIO_FADE_DURATION 0x8009DE5Cu      /* u32 */
#define CD_CAPTURE_HALF 0x8009DE60u          /* u32 */
#define CD_MODE_PARAM 0x8009DE64u            /* u8 */
#define CD_MUSIC_FADE_COUNT 0x8009DE68u      /* s32 */
#define SOUND_BANK_CHUNK 0x8009DE70u         /* s32 */
#define MUSIC_FADE_STEP 0x8009DE74u          /* s16 */
#define SOUND_BANK_SPU_ADDRESS 0x8009DE78u   /* u32 */
#define CD_STATUS_RESULT 0x8009DE7Cu         /* 8 bytes; byte 0 = drive status */
#define SOUND_BANK_NEXT_A 0x8009DE84u        /* u8 */
#define CD_MUSIC_LENGTH 0x8009DE88u          /* s32, ticks */
#define LOOP_VOICE_COUNT 0x8009DE8Cu         /* u32 */
#define SOUND_BANK_KEY_E 0x8009DE90u         /* u32 */
#define CD_FILTER_PARAM 0x8009DE94u          /* 2 x u8: file, channel */
#define CD_MUSIC_VOLUME_LEFT 0x8009DE9Cu     /* s32 */
#define CD_MUSIC_VOLUME_RIGHT 0x8009DEA0u    /* s32 */
#define SOUND_BANK_FOUND 0x8009DEA8u         /* u8 */
#define CD_MUSIC_POSITION 0x8009DEACu        /* 4 bytes: BCD minute, second, sector */
#define CD_MUSIC_ELAPSED 0x8009DEB0u         /* s32 */
#define MUSIC_SEQUENCE_IDS 0x8009DEB4u       /* 2 x s32 */
#define MUSIC_SEQUENCE_SELECT 0x8009DEBCu    /* s32: 0 none, 1, 2 */
#define AUDIO_STEREO 0x8009DEC0u             /* u8 */
#define CD_MUSIC_PAUSE_TIME 0x8009DECCu      /* u32 */
#define SOUND_BANK_SLOT 0x8009DED4u          /* s32 */
#define SOUND_EFFECT_INDEX 0x8009DED8u       /* u32 */
#define MUSIC_RECORD_INDEX 0x8009DEDCu       /* s32 */
#define MUSIC_LOAD_INDEX 0x8009DEE0u         /* s32 */
#define CD_READ_SECTOR_COUNT 0x8009DEE8u     /* s32 */
#define CD_DATA_POSITION 0x8009DEF0u         /* 4 bytes */
#define CD_MUSIC_FADE_SPEED 0x8009DEF4u      /* u8 */
#define SOUND_BANK_RECORD_INDEX 0x8009DEF8u  /* s32 */
#define SOUND_BANK_OPEN_HANDLE 0x8009DEFCu   /* s32 */
#define SOUND_BANK_HANDLE 0x8009DF00u        /* u32 */
#define REQUEST_CLEARED_WORD 0x8009DF04u     /* s32: cleared by track starts and bank requests */
#define SOUND_BANK_KEY_C 0x8009DF08u         /* u32 */
#define CD_MUSIC_START_TIME 0x8009DF10u      /* u32 */
#define SOUND_BANK_KEY_B 0x8009DF14u         /* u32 */
#define SOUND_BANK_KEY_F 0x8009DF18u         /* u32 */
#define SOUND_LOAD_ADDRESS 0x8009DF20u       /* u32 */
#define CD_LOADER_ENTRY 0x8009DF2Cu          /* s32 */
#define MUSIC_LAST_LOADED 0x8009DF30u        /* u32 */
#define LAST_LOAD_REQUEST 0x8009DF34u        /* s32 */
#define SEQUENCE_READ_CLEARED_WORD 0x8009DF38u /* s32: cleared when a sequence read is prepared */
#define CD_MUSIC_FADE_TICK 0x8009DF3Cu       /* s32 */
#define CD_MUSIC_RESUME_POSITION 0x8009DF40u /* 4 bytes */
#define LOOP_VOICE_LAST 0x8009DF44u          /* u16 */
#define MUSIC_VOLUME_LEFT 0x8009DF48u        /* s16 */
#define SOUND_BANK_KEY_A 0x8009DF4Cu         /* u32 */
#define CD_LOADER_RESUME_STATE 0x8009DF50u   /* u8 */
#define MUSIC_VOLUME_RIGHT 0x8009DF54u       /* s16 */
#define SOUND_BANK_TRANSFER_RESULT 0x8009DF58u /* s32 */
#define SOUND_BANK_NEXT_C 0x8009DF5Cu        /* u8 */
#define SOUND_BANK_KEY_D 0x8009DF60u         /* u32 */
#define SOUND_BANK_NEXT_B 0x8009DF64u        /* u8 */

/* The music sequence id of selection n (1 or 2) is the halfword at this
 * base + 4n: the low half of music_sequence_ids[n - 1]. */
#define MUSIC_SEQUENCE_ID_BASE 0x8009DEB0u

/* Work tables (BSS). */
#define SOUND_BANK_HANDLES 0x800DDF58u       /* 13 x u32, 999 = empty */
#define SOUND_BANK_KEYS 0x800DE7E8u          /* 13 x u32, 999 = empty */
#define SOUND_BANK_SLOTS 13u
#define EMPTY_SLOT 999u
#define LOOP_VOICE_IDS 0x800DEA7Cu           /* 24 x u32 */
#define LOOP_VOICE_NEWEST 0x800DCEF0u        /* 24 x u32 */
#define PAUSED_VOICE_VOLUME_LEFT 0x800DE81Cu /* 24 x s16 */
#define PAUSED_VOICE_VOLUME_RIGHT 0x800DE84Cu /* 24 x s16 */
#define CD_CAPTURE_COPY 0x800DCF54u          /* 0x200 x s16 left, then 0x200 x s16 right */
#define SEQUENCE_WORK_AREA 0x80129EA0u
#define CD_READ_BUFFER 0x80190000u
#define MUSIC_SEQUENCE_AREA 0x801AD380u      /* sequence i at + 0xDA0 x i */
#define PENDING_AUDIO_REQUEST 0x800CE77Cu    /* the main loop's queued request, -1 = none */

/* The game's data tables (records of 44 or 40 bytes). */
#define SOUND_BANK_FILE_TABLE 0x8007A474u    /* 125 records searched, 44 bytes */
#define SOUND_BANK_FILE_RECORDS 125u
#define MUSIC_TABLE 0x8007B9E4u              /* 2 records of 40 bytes */
#define CD_TRACK_TABLE 0x8007BA4Cu           /* records of 40 bytes */
#define SOUND_EFFECT_TABLE 0x8007C074u       /* 383 records of 44 bytes */
#define SOUND_EFFECT_RECORDS 383u

/* The game's jump tables. */
#define SMALL_REQUEST_JUMP_TABLE 0x800101C8u /* ids 1..60 */
#define SOUND_STOP_JUMP_TABLE 0x800102B8u    /* ids 0x108B..0x10F9 */
#define BANK_REQUEST_JUMP_TABLE 0x80010478u  /* ids 0xF001..0xF07E */
#define CD_LOADER_STATE_TABLE 0x80010670u    /* states 0..0x4F */
#define CD_LOADER_GATE_TABLE 0x800107B0u     /* states 0..0x4F */

/* The routines of the audio request layer and the CD data loader. */
#define AUDIO_REQUEST 0x80024ECCu
#define AUDIO_SMALL_REQUEST 0x80024F60u
#define AUDIO_FADE_START 0x800257A0u
#define AUDIO_MUSIC_REQUEST 0x800258FCu
#define AUDIO_EFFECT_REQUEST 0x80025B30u
#define AUDIO_BANK_REQUEST 0x800262D4u
#define BANK_LOAD_START_A 0x80027184u
#define BANK_LOAD_START_B 0x80027284u
#define BANK_LOAD_START_C 0x80027384u
#define BANK_LOAD_START_D 0x8002747Cu
#define BANK_LOAD_START_E 0x800275D4u
#define BANK_LOAD_START_F 0x80027700u
#define BANK_LOAD_START_G 0x8002782Cu
#define AUDIO_OUTPUT_MODE 0x8002792Cu
#define CD_LOADER_TICK 0x800279C8u
#define SOUND_EFFECT_REPLAY 0x80029400u
#define SOUND_RESET 0x80029590u
#define CD_LOADER_ISSUE 0x800295E8u

/* Console-SDK routines called. CD-ROM library: */
#define CD_SYNC 0x80064D84u           /* completion query (mode, result buffer) */
#define CD_READY_CALLBACK 0x80064DDCu /* set the data-ready callback */
#define CD_CONTROL 0x80064E0Cu        /* command, parameters, result buffer: 1 acknowledged */
#define CD_CONTROL_WAIT 0x80065090u   /* the same, waiting for completion */
#define CD_MIX 0x800651E4u            /* CD-audio output mix record */
#define CD_READ_SYNC 0x80065270u      /* sectors still to read */
#define CD_READ 0x80065290u           /* count, destination, mode */
#define CD_POSITION 0x80065310u       /* sector number to BCD position */
#define VSYNC 0x80069220u             /* -1: vertical blanks since start-up */
/* Sound library: */
#define SND_TRANSFER_PIECE 0x80069404u
#define SND_KEY_ON_TONE 0x8006D4ECu
#define SND_KEY_OFF_VOICE 0x8006DEECu
#define SND_VOICE_VOLUME_GET 0x8006E3C8u
#define SND_VOICE_VOLUME_SET 0x8006E454u
#define SND_VOICES_RESET 0x8006E598u
#define SND_SEQ_VOLUME 0x8006E8B0u
#define SND_SEQ_TABLE 0x8006EAD8u
#define SND_TICK_MODE 0x8006ECB8u
#define SND_TICK_START 0x8006F0C8u
#define SND_TICK_STOP 0x8006F108u
#define SND_SPU_QUIT 0x8006F1ACu
#define SND_MONO 0x8006F248u
#define SND_STEREO 0x8006F25Cu
#define SND_REVERB_ON 0x8006F26Cu
#define SND_REVERB_TYPE 0x8006F2ACu
#define SND_REVERB_DEPTH 0x8006F360u
#define SND_VOICE_COUNT 0x8006F478u
#define SND_BANK_OPEN 0x8006F4E4u
#define SND_ONE_SHOT 0x8006F994u
#define SND_SEQ_OPEN 0x8006FD0Cu
#define SND_SEQ_PLAY 0x80072408u
#define SND_CD_VOLUME 0x8007253Cu
#define SND_TRANSFER_WAIT 0x8007269Cu
#define SND_SERVICE 0x800726C8u
#define SND_SEQ_STOP 0x80072874u
#define SND_SEQ_TICK 0x800728C8u
#define SND_KEY_OFF_NOTE 0x800731B0u
#define SND_BANK_CLOSE 0x800731ECu
#define SND_SEQ_CLOSE 0x80073550u
#define SND_SEQ_PAUSE 0x80073A30u
/* SPU library: */
#define SPU_INPUT_SWITCH 0x80073A84u
#define SPU_COMMON_ATTR 0x80074624u
#define SPU_REVERB_CLEAR 0x80075B30u
#define SPU_CAPTURE_READ 0x80076014u
#define SPU_TRANSFER_SYNC 0x80076088u
#define SPU_TRANSFER_MODE 0x80076184u
#define SPU_TRANSFER_ADDRESS 0x800761B8u

#endif

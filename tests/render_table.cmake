# `gridmantle render FILE.sqlite --table NAME` draws what `render` draws of
# the same rows written as a CSV file: a database made by the sqlite3 shell,
# its rows exported by the same shell (UTF-16 with a byte-order mark, so
# every text reads back as it is), both drawn, the pictures' bytes compared.
# Also the table's bad arguments, and `view` on it (VIEW: the viewer is built).
# In: GM, SQLITE3, WORKDIR, VIEW.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
set(db ${WORKDIR}/cities.sqlite)
set(sql "CREATE TABLE cities(name TEXT, country TEXT, population INTEGER, area REAL, note);
CREATE INDEX cities_country ON cities(country);
INSERT INTO cities VALUES('Zürich', 'Switzerland', 421878, 87.88, NULL), ('東京', 'Japan', 13960000, 2194.07, 'capital'),
  ('Αθήνα', 'Greece', 664046, 38.96, 'ancient'), ('Reykjavík', 'Iceland', 131136, NULL, X'6869'),
  ('São Paulo', 'Brazil', 12330000, 1521.11, 0.1), ('Lagos', 'Nigeria', 15388000, 1e20, -7);
WITH RECURSIVE k(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM k WHERE x < 400)
  INSERT INTO cities SELECT 'Town ' || x, 'Land ' || (x % 17), x * 1013, x / 8.0, CASE WHEN x % 5 = 0 THEN NULL ELSE 'n' || x END FROM k;
DELETE FROM cities WHERE rowid % 50 = 7;
")
file(WRITE ${WORKDIR}/make.sql "${sql}")
execute_process(COMMAND ${SQLITE3} -bail ${db} INPUT_FILE ${WORKDIR}/make.sql RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "sqlite3 could not make the database: ${err}")
endif()
# The same rows as the list's CSV: the header's names quoted, each text
# followed by ";", the flags last; exported by the shell, then UTF-16.
file(WRITE ${WORKDIR}/export.sql ".separator \";\" \"\\r\\n\"\nSELECT name, country, population, area, note, 0 FROM cities ORDER BY rowid;\n")
execute_process(
  COMMAND sh -c "{ printf '\\377\\376'; { printf '\"name\";\"country\";\"population\";\"area\";\"note\"\\r\\n'; \"$0\" \"$1\" < \"$2\"; } | iconv -f UTF-8 -t UTF-16LE; } > \"$3\""
          ${SQLITE3} ${db} ${WORKDIR}/export.sql ${WORKDIR}/cities.csv
  RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the export failed: ${err}")
endif()

set(failures "")
foreach(options "" "--size;500x300;--select;3;--scroll;2" "--scale;2;--rtl;--no-checkbox")
  set(tag "${options}")
  string(REPLACE ";" " " tag "${tag}")
  execute_process(COMMAND ${GM} render ${db} --table cities -o ${WORKDIR}/table.png ${options}
                  RESULT_VARIABLE s1 OUTPUT_VARIABLE out1 ERROR_VARIABLE e1)
  execute_process(COMMAND ${GM} render ${WORKDIR}/cities.csv -o ${WORKDIR}/csv.png ${options}
                  RESULT_VARIABLE s2 OUTPUT_VARIABLE out2 ERROR_VARIABLE e2)
  if(NOT s1 EQUAL 0 OR NOT s2 EQUAL 0)
    string(APPEND failures "[${tag}] render failed: ${e1}${e2}\n")
    continue()
  endif()
  if(NOT out1 MATCHES "398 rows, 5 columns, read as SQLite table cities" OR NOT out2 MATCHES "398 rows, 5 columns")
    string(APPEND failures "[${tag}] unexpected: ${out1}${out2}\n")
  endif()
  file(SHA256 ${WORKDIR}/table.png h1)
  file(SHA256 ${WORKDIR}/csv.png h2)
  if(NOT h1 STREQUAL h2)
    string(APPEND failures "[${tag}] the table's picture differs from the CSV file's\n")
  endif()
endforeach()

# A million rows: the table drawn from where it lies (its columns sized to
# every row) against the same rows exported and loaded whole.
set(big ${WORKDIR}/million.sqlite)
file(WRITE ${WORKDIR}/million.sql "CREATE TABLE people(id INTEGER PRIMARY KEY, name TEXT, city TEXT, score REAL);
WITH RECURSIVE k(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM k WHERE x < 1000000)
  INSERT INTO people SELECT x, 'name-' || x, 'city-' || ((x * 7919) % 1000), x / 4.0 FROM k;
")
file(WRITE ${WORKDIR}/million-export.sql ".separator \";\" \"\\r\\n\"\nSELECT id, name, city, score, 0 FROM people ORDER BY rowid;\n")
execute_process(COMMAND ${SQLITE3} -bail ${big} INPUT_FILE ${WORKDIR}/million.sql RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "sqlite3 could not make the million-row database: ${err}")
endif()
execute_process(
  COMMAND sh -c "{ printf '\"id\";\"name\";\"city\";\"score\"\\r\\n'; \"$0\" \"$1\" < \"$2\"; } > \"$3\""
          ${SQLITE3} ${big} ${WORKDIR}/million-export.sql ${WORKDIR}/million.csv
  RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the million-row export failed: ${err}")
endif()
execute_process(COMMAND ${GM} render ${big} --table people -o ${WORKDIR}/million-table.png --scroll 499990
                RESULT_VARIABLE s1 OUTPUT_VARIABLE out1 ERROR_VARIABLE e1)
execute_process(COMMAND ${GM} render ${WORKDIR}/million.csv --load -o ${WORKDIR}/million-csv.png --scroll 499990
                RESULT_VARIABLE s2 OUTPUT_VARIABLE out2 ERROR_VARIABLE e2)
if(NOT s1 EQUAL 0 OR NOT s2 EQUAL 0 OR NOT out1 MATCHES "1000000 rows, 4 columns, read as SQLite table people")
  string(APPEND failures "a million rows: ${out1}${e1}${out2}${e2}\n")
else()
  file(SHA256 ${WORKDIR}/million-table.png h1)
  file(SHA256 ${WORKDIR}/million-csv.png h2)
  if(NOT h1 STREQUAL h2)
    string(APPEND failures "a million rows: the table's picture differs from the CSV file's\n")
  endif()
endif()
file(REMOVE ${big} ${WORKDIR}/million.csv)

# Bad arguments: one line on standard error, a non-zero status, no picture.
set(png ${WORKDIR}/bad.png)
set(cases
  "a database without --table|${db}~-o~${png}|1|an SQLite database. --table NAME says which table to show \\(it has cities\\)"
  "no such table|${db}~--table~towns~-o~${png}|1|no table named 'towns'"
  "not a database|${WORKDIR}/cities.csv~--table~cities~-o~${png}|1|--table: [^\n]*cities.csv is not an SQLite database"
  "no table name|${db}~--table|1|--table: a value is missing"
)
foreach(c ${cases})
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 name)
  list(GET parts 1 args)
  list(GET parts 2 want_status)
  list(GET parts 3 want_err)
  string(REPLACE "~" ";" args "${args}")
  file(REMOVE ${png})
  execute_process(COMMAND ${GM} render ${args} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL want_status OR NOT err MATCHES "${want_err}" OR EXISTS ${png})
    string(APPEND failures "${name}: status ${status} (want ${want_status}), stderr: ${err}\n")
  endif()
endforeach()

# The viewer on the table, under SDL's dummy video driver: the first frames, then it ends.
if(VIEW)
  set(ENV{SDL_VIDEODRIVER} dummy)
  execute_process(COMMAND ${GM} view ${db} --table cities --frames 1 --no-accessibility
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
  if(NOT status EQUAL 0 OR NOT err MATCHES "cities.sqlite: 398 rows, read as SQLite table cities")
    string(APPEND failures "view of the table: status ${status}, stderr: ${err}\n")
  endif()
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()

// The DuckDB peer of `jumelix-cli merge` on Nom + Prénom: the same exact-key equi-join, its three
// results written to files, on two threads.
//
// usage: node merge.mjs TABLE1 TABLE2 MERGED UNMERGED1 UNMERGED2
//
// DuckDB reads no Windows-1252 without an extension fetched at run time, and refuses the
// Windows-1252 bytes of Latin-1's control range ("€"), so the tables come in as UTF-8: the
// benchmark passes them through iconv in pipes, inside the measured command
// (node merge.mjs <(iconv -f cp1252 -t utf-8 t1.csv) <(iconv ... t2.csv) ...).
// Both are read with ';' between fields, no quoting, every cell text; the results are written
// in UTF-8. The comparison key is the one Jumelix builds with its default options: è é ë -> e,
// à â -> a, ç -> c, ù -> u, ô -> o, î ï -> i, a-z upper-cased, _ - " and spaces removed.
import { DuckDBInstance } from '@duckdb/node-api';

const [table1, table2, merged, unmerged1, unmerged2] = process.argv.slice(2);
if (!unmerged2) {
    console.error('usage: node merge.mjs TABLE1 TABLE2 MERGED UNMERGED1 UNMERGED2');
    process.exit(2);
}

const quoted = (text) => `'${text.replaceAll("'", "''")}'`;
const key = (column) =>
    `translate("${column}", 'èéëàâçùôîïabcdefghijklmnopqrstuvwxyz_-" ', ` +
    `'EEEAACUOIIABCDEFGHIJKLMNOPQRSTUVWXYZ')`;
const read = (path) =>
    `read_csv(${quoted(path)}, delim = ';', header = true, quote = '', escape = '', ` +
    `all_varchar = true)`;
const write = (query, path) =>
    `COPY (${query}) TO ${quoted(path)} (FORMAT csv, DELIMITER ';', HEADER true, QUOTE '')`;

const instance = await DuckDBInstance.create(':memory:', { threads: '2' });
const db = await instance.connect();
await db.run(`CREATE TABLE t1 AS SELECT *, ${key('Nom')} AS k1, ${key('Prénom')} AS k2
              FROM ${read(table1)}`);
await db.run(`CREATE TABLE t2 AS SELECT *, ${key('NOM')} AS k1, ${key('PRENOM')} AS k2
              FROM ${read(table2)}`);
await db.run(write(`SELECT t1.* EXCLUDE (k1, k2), t2.* EXCLUDE (k1, k2)
                    FROM t1 JOIN t2 ON t1.k1 = t2.k1 AND t1.k2 = t2.k2`, merged));
await db.run(write(`SELECT * EXCLUDE (k1, k2) FROM t1 ANTI JOIN t2 USING (k1, k2)`, unmerged1));
await db.run(write(`SELECT * EXCLUDE (k1, k2) FROM t2 ANTI JOIN t1 USING (k1, k2)`, unmerged2));

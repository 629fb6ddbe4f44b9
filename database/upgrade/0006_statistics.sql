-- Centre statistics and export: the criteria and the grouped counts run on these columns (sex
-- with age comes with the query window's indexes), and the secret behind the pseudonyms of
-- de-identified exports (made once, on first use).
create index if not exists ix_qavo_jbxx_gongzdw on qavo_jbxx (gongzdw);
create index if not exists ix_qavo_tgjc_qavo_id on qavo_tgjc (qavo_id);
create index if not exists ix_qavo_shfs_qavo_id on qavo_shfs (qavo_id);
create index if not exists ix_qavo_ydfs_qavo_id on qavo_ydfs (qavo_id);
create index if not exists ix_qavo_ssyy_qavo_id on qavo_ssyy (qavo_id);
create index if not exists ix_qavo_mqzk_qavo_id on qavo_mqzk (qavo_id);
create table if not exists sys_pseudonym_key (
    id   integer not null primary key,
    miy  {{binary}} not null
);

-- The query window finds assessments by record number, name, sex with age and entry date, and
-- lists them newest first a page at a time: every combination answers from an index.

-- Newest first and date ranges: the entry date with the assessment number that breaks ties.
drop index if exists ix_qavo_id_lurrq;
create index if not exists ix_qavo_id_lurrq_qavo_id on qavo_id (lurrq, qavo_id);
create index if not exists ix_qavo_id_bianh_qavo_id on qavo_id (bianh, qavo_id);
drop index if exists ix_qavo_id_bianh;
-- Name; sex with age; age alone.
create index if not exists ix_qavo_jbxx_xingm on qavo_jbxx (xingm);
create index if not exists ix_qavo_jbxx_xingb_nianl on qavo_jbxx (xingb, nianl);
create index if not exists ix_qavo_jbxx_nianl on qavo_jbxx (nianl);
